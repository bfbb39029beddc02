/*
 * The lookups by name, by ordinal and of all values pick their branch at compile time: with a
 * table they search it, without one they reduce to an absent result. The getters go the other way,
 * from an optional constant to its name or ordinal, with a fallback when it is absent. There is no
 * state.
 */
#pragma once
// Lookups over the enumerations that carry a platform::EnumRows table. A type
// without such a table counts as no enumeration: every lookup finds nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "digitalsignatures/util/ValueChecker.hpp"
#include "digitalsignatures/util/ValueTraits.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::util {

class EnumUtils {
public:
    EnumUtils() = delete;

    // Exact, case-sensitive and untrimmed; a blank name finds nothing.
    template <class E>
    static std::optional<E> getEnumByName(std::optional<std::string_view> name) {
        checkEnum<E>();
        // The untaken branch is discarded, so a type without rows still compiles.
        if constexpr (traits::HasEnumRows<E>) {
            if (!name || traits::isBlank(*name)) return std::nullopt;
            return platform::enums::find<E>(*name);
        } else {
            return std::nullopt;
        }
    }

    // A negative ordinal is refused with std::out_of_range.
    template <class E>
    static std::optional<E> getEnumByOrdinal(std::int64_t ordinal) {
        checkEnum<E>();
        // Tested before the cast to unsigned below, which would turn -1 into a huge index and
        // report it as merely absent. It applies to types without a table too.
        if (ordinal < 0) throw std::out_of_range("Index " + std::to_string(ordinal) + " out of bounds");
        if constexpr (traits::HasEnumRows<E>) {
            const auto& rows = platform::EnumRows<E>::rows;
            // The ordinal is the row's position: DateField has seven rows, so 6 gives YEAR and 7
            // gives nothing.
            if (static_cast<std::uint64_t>(ordinal) >= rows.size()) return std::nullopt;
            return rows[static_cast<std::size_t>(ordinal)].value;
        } else {
            return std::nullopt;
        }
    }

    // Absent, rather than an empty vector, marks a type without a table.
    template <class E>
    static std::optional<std::vector<E>> getEnumValues() {
        checkEnum<E>();
        if constexpr (traits::HasEnumRows<E>) {
            auto values = platform::enums::values<E>();
            return std::vector<E>(values.begin(), values.end());
        } else {
            return std::nullopt;
        }
    }

    // E is not deduced from a bare constant, only from an optional; otherwise name it, as in
    // getName<E>(constant).
    template <class E>
    static std::optional<std::string_view> getName(std::optional<E> constant) {
        if (!constant) return std::nullopt;
        return platform::enums::name(*constant);
    }

    // The default comes back as a view, so its characters must outlive the result.
    template <class E>
    static std::string_view getName(std::optional<E> constant, std::string_view defaultName) {
        return constant ? platform::enums::name(*constant) : defaultName;
    }

    // The default of -1 lies outside the row positions, and getEnumByOrdinal refuses it.
    template <class E>
    static std::int64_t getOrdinal(std::optional<E> constant, std::int64_t defaultOrdinal = -1) {
        return constant ? static_cast<std::int64_t>(platform::enums::ordinal(*constant)) : defaultOrdinal;
    }

private:
    // An enumeration lacking its table stops the build here; a type that is no enumeration passes
    // and finds nothing.
    template <class E>
    static constexpr void checkEnum() {
        static_assert(traits::HasEnumRows<E> || !std::is_enum_v<E>,
                      "enumerations are looked up through their platform::EnumRows table");
    }
};

}  // namespace digitalsignatures::util
