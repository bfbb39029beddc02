#pragma once
// How the argument checks and condition tests see a C++ value: absent-able
// (pointer, smart pointer, optional), text, container, array. Shared by
// ValueChecker and ConditionUtils so both classify a value the same way.
#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <string_view>
#include <type_traits>

#include "platform/Ascii.hpp"

namespace digitalsignatures::util::traits {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A value that is always absent: nullptr, std::nullopt.
template <class T>
concept AlwaysAbsent = std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>;

template <class T>
concept Text = std::is_convertible_v<const T&, std::string_view>;

// Pointers, smart pointers, std::function and optionals may be absent.
// (Texts are excluded from the comparison test: std::string == nullptr compiles.)
template <class T>
concept Nullable = AlwaysAbsent<T> || std::is_pointer_v<T> || IsOptional<T>::value ||
                   (!Text<T> && !std::is_arithmetic_v<T> && !std::is_array_v<T> && requires(const T& t) {
                       { t == nullptr } -> std::convertible_to<bool>;
                   });

// Anything with its own emptiness test: sequences, maps, sets, spans.
template <class T>
concept Container = !Text<T> && requires(const T& c) {
    { c.empty() } -> std::convertible_to<bool>;
};

// Contiguous element storage: C arrays, std::array, std::vector, std::span.
template <class T>
concept Array = !Text<T> && std::ranges::contiguous_range<const T>;

template <class T>
constexpr bool present(const T& value) noexcept {
    if constexpr (AlwaysAbsent<T>) {
        return false;
    } else if constexpr (IsOptional<T>::value) {
        return value.has_value();
    } else if constexpr (Nullable<T>) {
        return value != nullptr;
    } else {
        return true;
    }
}

// Blank: nothing left once every character at or below U+0020 is cut from
// both ends. Bytes of multi-byte UTF-8 characters are all above 0x20.
constexpr bool isBlank(std::string_view text) noexcept { return platform::ascii::isBlank(text); }

// Absent (a null char pointer) or blank.
template <Text T>
constexpr bool isAbsentOrBlank(const T& text) noexcept {
    if constexpr (std::is_pointer_v<T>) {
        if (text == nullptr) return true;
    }
    return isBlank(std::string_view(text));
}

template <class>
inline constexpr bool kUnsupported = false;

}  // namespace digitalsignatures::util::traits
