/*
 * Chooses a text form at compile time through an ordered chain of type tests, calling itself for
 * the value inside an optional or behind a pointer. The order of the tests matters, since a type
 * may satisfy several of them and the first match wins.
 */
#pragma once
// The text form of a value as the helpers print it: texts as they are,
// truth values as true/false, numbers as the platform prints them (1.0,
// 1.0E10), an absent value as "null", anything else through operator<<.
#include <concepts>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace digitalsignatures::util::detail {

std::string floatingText(double value);
std::string floatingText(float value);
std::string charText(char16_t unit);

template <class T>
struct IsOptionalT : std::false_type {};
template <class T>
struct IsOptionalT<std::optional<T>> : std::true_type {};

template <class T>
std::string textForm(const T& value) {
    if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
        // Both tags mean absence and hold nothing to look into.
        return "null";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        // Tested before the general pointer branch, so a C string prints its text and not just its
        // first character. A null one must be caught before the view measures its length.
        if constexpr (std::is_pointer_v<T>) {
            if (value == nullptr) return "null";
        }
        return std::string(std::string_view(value));
    } else if constexpr (IsOptionalT<T>::value) {
        return value ? textForm(*value) : std::string("null");
    } else if constexpr (std::is_pointer_v<T> || requires(const T& p) { p.get(); p == nullptr; }) {
        // Covers raw and smart pointers; the pointee is printed, never the address, and nesting
        // unwinds level by level.
        return value ? textForm(*value) : std::string("null");
    } else if constexpr (std::is_same_v<T, bool>) {
        // bool, char and char16_t are integral too, so they must be matched before the integer
        // branch, which would print 'A' as 65.
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_same_v<T, char16_t>) {
        return charText(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (std::is_same_v<T, float>) {
            return floatingText(value);
        } else {
            return floatingText(static_cast<double>(value));
        }
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (requires(std::ostream& os) { os << value; }) {
        std::ostringstream out;
        out << value;
        return std::move(out).str();
    } else {
        // The condition depends on T, so it fails only when an unsupported type is actually used.
        static_assert(!sizeof(T*), "no text form for this type: give it an operator<<");
    }
}

}  // namespace digitalsignatures::util::detail
