/*
 * Picks the test for a value at compile time from the traits of its type, then reduces it to
 * present or absent, blank, empty or a comparison. Pointers and optionals are unwrapped by
 * recursion until a text, container or plain value is reached. The predicates come in pairs that
 * agree on present values and differ only on absent ones: AndNotNull answers false, OrNull true.
 */
#pragma once
// Boolean tests that never raise. An absent value (null pointer, empty
// optional, nullptr, std::nullopt) counts as empty.
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

#include "digitalsignatures/util/ValueTraits.hpp"

namespace digitalsignatures::util {

class ConditionUtils final {
public:
    ConditionUtils() = delete;

    template <class T>
        requires traits::Nullable<T>
    static constexpr bool isNull(const T& value) noexcept {
        return !traits::present(value);
    }
    template <class T>
        requires traits::Nullable<T>
    static constexpr bool isNotNull(const T& value) noexcept {
        return traits::present(value);
    }

    // Texts: absent or blank. Containers (collections, maps, arrays): absent
    // or their own emptiness test.
    template <class T>
    static constexpr bool isEmpty(const T& value) noexcept {
        // The order of the branches matters. A character pointer is a text as well as a pointer
        // and must be caught here, or it would be dereferenced to a single character; constants
        // that are always absent must be caught before the branch that dereferences.
        if constexpr (traits::Text<T>) {
            return traits::isAbsentOrBlank(value);
        } else if constexpr (traits::AlwaysAbsent<T>) {
            return true;
        } else if constexpr (traits::Nullable<T>) {
            // The presence test short-circuits, so an absent value is never dereferenced. An
            // optional holding a blank text is empty, through the recursion.
            return !traits::present(value) || isEmpty(*value);
        } else if constexpr (traits::Container<T>) {
            return value.empty();
        } else {
            // The condition depends on T, so the message appears only when this branch is
            // instantiated for an unsupported type.
            static_assert(traits::kUnsupported<T>, "isEmpty takes a text or a container, possibly absent");
        }
    }
    template <class T>
    static constexpr bool isNotEmpty(const T& value) noexcept {
        return !isEmpty(value);
    }

    // True for a present value whose text form is not blank.
    template <class T>
    static bool isNotEmptyAsString(const T& value) {
        if constexpr (traits::Text<T>) {
            return !traits::isAbsentOrBlank(value);
        } else if constexpr (traits::AlwaysAbsent<T>) {
            return false;
        } else if constexpr (traits::Nullable<T>) {
            return traits::present(value) && isNotEmptyAsString(*value);
        } else {
            // Any other type is judged by what operator<< writes, so it must have one. The number
            // 0 gives "0" and therefore counts as not empty.
            std::ostringstream text;
            text << value;
            return !traits::isBlank(text.view());
        }
    }

    template <class M, class K>
    static bool containsKey(const M& map, const K& key) {
        if constexpr (traits::AlwaysAbsent<M>) {
            return false;
        } else if constexpr (traits::Nullable<M>) {
            return traits::present(map) && containsKey(*map, key);
        } else {
            // Key lookup follows the map's own find, and so its own ordering or hashing.
            return !map.empty() && map.find(key) != map.end();
        }
    }

    template <class M, class V>
    static bool containsValue(const M& map, const V& value) {
        if constexpr (traits::AlwaysAbsent<M>) {
            return false;
        } else if constexpr (traits::Nullable<M>) {
            return traits::present(map) && containsValue(*map, value);
        } else {
            // Values are not indexed, so this scans the entries with == and stops at the first
            // match, taking time linear in the size of the map.
            for (const auto& entry : map) {
                if (entry.second == value) return true;
            }
            return false;
        }
    }

    // The default given to value_or decides the absent case. In the two false tests the result is
    // negated, so the default is the opposite of the answer: absent gives !true, false, in
    // isFalseAndNotNull and !false, true, in isFalseOrNull.
    static constexpr bool isTrueAndNotNull(std::optional<bool> value) noexcept { return value.value_or(false); }
    static constexpr bool isTrueOrNull(std::optional<bool> value) noexcept { return value.value_or(true); }
    static constexpr bool isFalseAndNotNull(std::optional<bool> value) noexcept { return !value.value_or(true); }
    static constexpr bool isFalseOrNull(std::optional<bool> value) noexcept { return !value.value_or(false); }

    // Characters are Unicode code points; digits are category Nd, letters
    // Lu, Ll, Lt, Lm and Lo.
    static bool isDigitAndNotNull(std::optional<char32_t> c) noexcept;
    // The OrNull forms are not negations of the others: the letter 'a' fails both digit tests, and
    // an absent character passes this one.
    static bool isDigitOrNull(std::optional<char32_t> c) noexcept;
    static bool isLetterAndNotNull(std::optional<char32_t> c) noexcept;
    static bool isLetterOrNull(std::optional<char32_t> c) noexcept;
    static bool isLetterOrDigitAndNotNull(std::optional<char32_t> c) noexcept;
    static bool isLetterOrDigitOrNull(std::optional<char32_t> c) noexcept;

    // Numbers are compared with 0 as 64-bit floating values; a NaN is
    // neither above, below nor equal to 0.
    static constexpr bool isGreaterThanZeroAndNotNull(std::optional<double> n) noexcept { return n && *n > 0; }
    // Only an absent number passes by default. A present NaN fails the OrNull forms as well, since
    // each comparison with it is false.
    static constexpr bool isGreaterThanZeroOrNull(std::optional<double> n) noexcept { return !n || *n > 0; }
    static constexpr bool isGreaterOrEqualsZeroAndNotNull(std::optional<double> n) noexcept { return n && *n >= 0; }
    static constexpr bool isGreaterOrEqualsZeroOrNull(std::optional<double> n) noexcept { return !n || *n >= 0; }
    static constexpr bool isLessThanZeroAndNotNull(std::optional<double> n) noexcept { return n && *n < 0; }
    static constexpr bool isLessThanZeroOrNull(std::optional<double> n) noexcept { return !n || *n < 0; }
    static constexpr bool isLessOrEqualsZeroAndNotNull(std::optional<double> n) noexcept { return n && *n <= 0; }
    static constexpr bool isLessOrEqualsZeroOrNull(std::optional<double> n) noexcept { return !n || *n <= 0; }
};

}  // namespace digitalsignatures::util
