#pragma once
// Java-style enumerations with values: an `enum class` plus a constexpr table of
// rows. A type opts in by specialising platform::EnumRows:
//
//   enum class Colour { RED, GREEN };
//   struct ColourRow { Colour value; std::string_view name; std::string_view text; };
//   template <> struct platform::EnumRows<Colour> {
//       static constexpr std::array<ColourRow, 2> rows{{{Colour::RED, "RED", "r"}, ...}};
//   };
//
// Rows are listed in declaration order, so a row's index is the ordinal.
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

template <typename E>
struct EnumRows;  // specialised per enumeration

namespace enums {

template <typename E>
constexpr bool rowsInOrder() {
    const auto& rows = EnumRows<E>::rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].value) != i) return false;
    }
    return true;
}

template <typename E>
constexpr std::size_t ordinal(E value) {
    static_assert(rowsInOrder<E>(), "enum rows must follow declaration order");
    return static_cast<std::size_t>(value);
}

template <typename E>
constexpr const auto& row(E value) {
    return EnumRows<E>::rows[ordinal(value)];
}

template <typename E>
constexpr std::string_view name(E value) {
    return row(value).name;
}

// All values in declaration order.
template <typename E>
constexpr auto values() {
    constexpr auto& rows = EnumRows<E>::rows;
    std::array<E, rows.size()> out{};
    for (std::size_t i = 0; i < rows.size(); ++i) out[i] = rows[i].value;
    return out;
}

template <typename E>
constexpr std::optional<E> find(std::string_view enumeratorName) {
    for (const auto& r : EnumRows<E>::rows) {
        if (r.name == enumeratorName) return r.value;
    }
    return std::nullopt;
}

// The first row, in declaration order, that satisfies pred.
template <typename E, typename Pred>
constexpr std::optional<E> findIf(Pred pred) {
    for (const auto& r : EnumRows<E>::rows) {
        if (pred(r)) return r.value;
    }
    return std::nullopt;
}

// Lookup by exact enumerator name; any other name is an invalid argument.
template <typename E>
E valueOf(std::string_view enumeratorName) {
    if (auto v = find<E>(enumeratorName)) return *v;
    throw std::invalid_argument("No enum constant " + std::string(enumeratorName));
}

}  // namespace enums
}  // namespace platform
