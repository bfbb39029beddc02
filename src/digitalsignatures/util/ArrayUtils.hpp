#pragma once
// Inspection and conversion of arrays: C arrays, std::array, std::vector,
// std::span (any contiguous storage that is not text), also behind a pointer,
// smart pointer or optional, which may then be absent. An absent array gives
// an absent result; a value that is no array fails Assert.isArray.
#include <list>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/OrderedSet.hpp"
#include "digitalsignatures/util/ValueTraits.hpp"
#include "digitalsignatures/util/detail/TextForm.hpp"

namespace digitalsignatures::util {

class ArrayUtils {
    template <class V>
    struct Target {
        using type = V;
    };
    template <class V>
        requires(traits::Nullable<V> && !traits::AlwaysAbsent<V>)
    struct Target<V> {
        using type = std::remove_cvref_t<decltype(*std::declval<const V&>())>;
    };
    template <class V>
    using TargetOf = typename Target<V>::type;

    template <class A>
    struct Element {
        using type = A;  // not an array: only named, the check fails first
    };
    template <traits::Array A>
    struct Element<A> {
        using type = std::ranges::range_value_t<const A>;
    };

public:
    ArrayUtils() = delete;

    template <class V>
    using ElementOf = typename Element<TargetOf<V>>::type;

    template <class V>
    static bool isArray(const V& value) {
        if constexpr (traits::AlwaysAbsent<V>) {
            return false;
        } else {
            return traits::present(value) && traits::Array<TargetOf<V>>;
        }
    }

    // The element type; absent for an absent value or one that is no array.
    template <class V>
    static std::optional<std::type_index> getArrayType(const V& value) {
        if constexpr (traits::AlwaysAbsent<V> || !traits::Array<TargetOf<V>>) {
            return std::nullopt;
        } else {
            if (!traits::present(value)) return std::nullopt;
            return std::type_index(typeid(ElementOf<V>));
        }
    }

    template <class V>
    static std::optional<std::list<ElementOf<V>>> toList(const V& array) {
        return convert<std::list<ElementOf<V>>>(array, [](auto& out, const auto& e) { out.push_back(e); });
    }

    // First occurrences, in index order.
    template <class V>
    static std::optional<OrderedSet<ElementOf<V>>> toSet(const V& array) {
        return convert<OrderedSet<ElementOf<V>>>(array, [](auto& out, const auto& e) { out.insert(e); });
    }

    // "[1,2,3]": elements by their text form ("null" when absent), "," between.
    template <class V>
    static std::optional<std::string> toString(const V& array) {
        auto text = convert<std::string>(array, [](std::string& out, const auto& e) {
            out += out.empty() ? "[" : ",";
            out += detail::textForm(e);
        });
        if (text) *text = text->empty() ? "[]" : *text + "]";
        return text;
    }

    // One text per element; an absent element gives an absent text.
    template <class V>
    static std::optional<std::vector<std::optional<std::string>>> toStringArray(const V& array) {
        return convert<std::vector<std::optional<std::string>>>(array, [](auto& out, const auto& e) {
            if (traits::present(e)) {
                out.emplace_back(detail::textForm(e));
            } else {
                out.emplace_back(std::nullopt);
            }
        });
    }

private:
    template <class Out, class V, class Add>
    static std::optional<Out> convert(const V& array, Add add) {
        if constexpr (traits::AlwaysAbsent<V>) {
            return std::nullopt;
        } else {
            if (!traits::present(array)) return std::nullopt;
            Assert::isArray(array, "array");
            if constexpr (traits::Array<TargetOf<V>>) {
                Out out;
                for (const auto& element : deref(array)) add(out, element);
                return out;
            } else {
                return std::nullopt;  // not reached: the check failed
            }
        }
    }

    template <class V>
    static const TargetOf<V>& deref(const V& value) {
        if constexpr (traits::Nullable<V>) {
            return *value;
        } else {
            return value;
        }
    }
};

}  // namespace digitalsignatures::util
