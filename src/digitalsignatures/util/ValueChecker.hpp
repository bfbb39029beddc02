#pragma once
// Argument checks. A failed check raises the exception its builder makes from
// the check's key alone: the argument's name (always the last parameter) and
// value never reach the message. Where a check tests several things, the
// first failure wins.
//
// C++ forms of the checked notions:
// - absent: null pointer or smart pointer, empty optional, nullptr, nullopt;
//   a plain value or reference is always present;
// - text: anything convertible to std::string_view (a null char pointer is
//   absent); container: anything with empty(); array: contiguous storage;
// - types: instanceOf<T...> tests the value's dynamic type (derived types
//   count) and isArray its static type; validEnum<E> searches the names of
//   the platform::EnumRows table of E.
#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "digitalsignatures/util/ValueExceptionBuilder.hpp"
#include "digitalsignatures/util/ValueTraits.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::util {

namespace traits {

// Numbers the range checks compare: integers exactly (whatever their
// signedness), anything involving a floating value as double.
template <class T>
concept Number = std::floating_point<T> ||
                 (std::integral<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                  !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                  !std::is_same_v<T, char32_t>);

template <class E>
concept HasEnumRows = requires { platform::EnumRows<E>::rows; };

}  // namespace traits

class ValueChecker {
public:
    static constexpr std::string_view MESSAGE_BETWEEN = "error.between";
    static constexpr std::string_view MESSAGE_EQUALS = "error.equals";
    static constexpr std::string_view MESSAGE_GREATER_THAN = "error.greaterThan";
    static constexpr std::string_view MESSAGE_INSTANCE_OF = "error.instanceOf";
    static constexpr std::string_view MESSAGE_IS_ARRAY = "error.isArray";
    static constexpr std::string_view MESSAGE_IS_DIRECTORY = "error.isDirectory";
    static constexpr std::string_view MESSAGE_IS_FILE = "error.isFile";
    static constexpr std::string_view MESSAGE_LESS_THAN = "error.lessThan";
    static constexpr std::string_view MESSAGE_NOT_EMPTY = "Objeto sem Conteudo";
    static constexpr std::string_view MESSAGE_NOT_NULL = "error.notNull";
    static constexpr std::string_view MESSAGE_VALID_REGEX = "error.validRegex";
    static constexpr std::string_view MESSAGE_VALID_ENUM = "error.validEnum";

    explicit ValueChecker(std::unique_ptr<const ValueExceptionBuilder> exceptionBuilder);

    // Range checks. Bounds are inclusive for between. A NaN value or bound
    // fails every range check.
    template <traits::Number V, traits::Number L, traits::Number H>
    void between(V value, L min, H max, std::string_view /*name*/) const {
        if (!(lessOrEqualTo(min, value) && lessOrEqualTo(value, max))) fail(MESSAGE_BETWEEN);
    }
    template <traits::Number V, traits::Number L>
    void greaterOrEqual(V value, L limit, std::string_view /*name*/) const {
        if (!lessOrEqualTo(limit, value)) fail(MESSAGE_GREATER_THAN);
    }
    template <traits::Number V, traits::Number L>
    void greaterThan(V value, L limit, std::string_view /*name*/) const {
        if (!lessThan(limit, value)) fail(MESSAGE_GREATER_THAN);
    }
    template <traits::Number V, traits::Number L>
    void lessOrEqual(V value, L limit, std::string_view /*name*/) const {
        if (!lessOrEqualTo(value, limit)) fail(MESSAGE_LESS_THAN);
    }
    template <traits::Number V, traits::Number L>
    void lessThan(V value, L limit, std::string_view /*name*/) const {
        if (!lessThan(value, limit)) fail(MESSAGE_LESS_THAN);
    }

    // Presence of value, then value == expected (an absent expected is unequal).
    template <class V, class E>
    void equals(const V& value, const E& expected, std::string_view name) const {
        if constexpr (traits::Text<V> && traits::Text<E>) {
            if constexpr (std::is_pointer_v<V>) notNull(value, name);
            bool same = true;
            if constexpr (std::is_pointer_v<E>) same = expected != nullptr;
            if (!same || std::string_view(value) != std::string_view(expected)) fail(MESSAGE_EQUALS);
        } else if constexpr (traits::Nullable<V>) {
            notNull(value, name);
            if constexpr (!traits::AlwaysAbsent<V>) equals(*value, expected, name);
        } else if constexpr (requires { value == expected; }) {
            if (!(value == expected)) fail(MESSAGE_EQUALS);
        } else if constexpr (traits::Nullable<E>) {
            if (!traits::present(expected)) fail(MESSAGE_EQUALS);
            if constexpr (!traits::AlwaysAbsent<E>) equals(value, *expected, name);
        } else {
            static_assert(traits::kUnsupported<V>, "equals needs values that compare with ==");
        }
    }

    // Presence, then an empty list of types fails as empty, then the value
    // must be an instance of one of Types or of a type derived from it.
    template <class... Types, class V>
    void instanceOf(const V& value, std::string_view name) const {
        if constexpr (traits::Nullable<V>) {
            notNull(value, name);
            if constexpr (!traits::AlwaysAbsent<V>) instanceOf<Types...>(*value, name);
        } else {
            if constexpr (sizeof...(Types) == 0) {
                fail(MESSAGE_NOT_EMPTY);
            } else if (!(isInstance<Types>(value) || ...)) {
                fail(MESSAGE_INSTANCE_OF);
            }
        }
    }

    template <class V>
    void isArray(const V& value, std::string_view name) const {
        if constexpr (traits::Nullable<V>) {
            notNull(value, name);
            if constexpr (!traits::AlwaysAbsent<V>) isArray(*value, name);
        } else if constexpr (!traits::Array<V>) {
            fail(MESSAGE_IS_ARRAY);
        }
    }

    // A path that does not exist passes.
    void isDirectory(const std::optional<std::filesystem::path>& path, std::string_view name) const;
    void isFile(const std::optional<std::filesystem::path>& path, std::string_view name) const;

    // Texts: absent or blank fails as empty. Containers: absent fails as
    // absent, then emptiness. Anything else present passes, with a notice on
    // standard output that notNull was meant.
    template <class V>
    void notEmpty(const V& value, std::string_view name) const {
        if constexpr (traits::Text<V>) {
            if (traits::isAbsentOrBlank(value)) fail(MESSAGE_NOT_EMPTY);
        } else if constexpr (traits::AlwaysAbsent<V>) {
            fail(MESSAGE_NOT_NULL);
        } else if constexpr (traits::Nullable<V>) {
            if constexpr (traits::Text<std::remove_cvref_t<decltype(*value)>>) {
                if (!traits::present(value)) fail(MESSAGE_NOT_EMPTY);
            } else {
                notNull(value, name);
            }
            notEmpty(*value, name);
        } else if constexpr (traits::Container<V>) {
            if (value.empty()) fail(MESSAGE_NOT_EMPTY);
        } else {
            notArrayNotice(name, textOf(value));
        }
    }

    template <class V>
    void notNull(const V& value, std::string_view /*name*/) const {
        static_assert(traits::Nullable<V>, "only pointers and optionals can be absent");
        if (!traits::present(value)) fail(MESSAGE_NOT_NULL);
    }

    // The value must be exactly (case and blanks count) the name of one of
    // E's enumerators; a type without enumerator names fails every value.
    template <class E>
    void validEnum(std::optional<std::string_view> value, std::string_view name) const {
        static_assert(traits::HasEnumRows<E> || !std::is_enum_v<E>,
                      "enumerations are searched through their platform::EnumRows table");
        notEmpty(value, name);
        if constexpr (traits::HasEnumRows<E>) {
            if (platform::enums::find<E>(*value)) return;
        }
        fail(MESSAGE_VALID_ENUM);
    }

    // The whole value must match the pattern (Java dialect, compiled afresh).
    // A pattern that does not compile raises platform::PatternSyntaxError.
    void validRegex(std::optional<std::string_view> value, std::optional<std::string_view> pattern,
                    std::string_view name) const;

private:
    [[noreturn]] void fail(std::string_view key) const;
    static void notArrayNotice(std::string_view name, const std::string& text);

    template <class A, class B>
    static constexpr bool lessThan(A a, B b) noexcept {
        if constexpr (std::integral<A> && std::integral<B>) {
            return std::cmp_less(a, b);
        } else {
            return static_cast<double>(a) < static_cast<double>(b);
        }
    }
    template <class A, class B>
    static constexpr bool lessOrEqualTo(A a, B b) noexcept {
        if constexpr (std::integral<A> && std::integral<B>) {
            return std::cmp_less_equal(a, b);
        } else {
            return static_cast<double>(a) <= static_cast<double>(b);
        }
    }

    template <class T, class V>
    static bool isInstance(const V& value) {
        if constexpr (std::is_base_of_v<T, V> || std::is_same_v<T, V>) {
            return true;
        } else if constexpr (std::is_polymorphic_v<V> && std::is_class_v<T>) {
            return dynamic_cast<const T*>(&value) != nullptr;
        } else {
            return false;
        }
    }

    template <class V>
    static std::string textOf(const V& value) {
        if constexpr (requires(std::ostream& os) { os << value; }) {
            std::ostringstream text;
            text << value;
            return std::move(text).str();
        } else {
            return identityOf(typeid(value), &value);
        }
    }
    static std::string identityOf(const std::type_info& type, const void* address);

    std::unique_ptr<const ValueExceptionBuilder> exceptionBuilder_;
};

}  // namespace digitalsignatures::util
