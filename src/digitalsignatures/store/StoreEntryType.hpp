/*
 * Pairs each kind of key-store entry with its text name in a compile-time table, which the
 * platform::EnumRows specialisation offers to generic enum code.
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::store {

// The four kinds of key-store entry.
enum class StoreEntryType { CERTIFICATE, PRIVATE_KEY, PUBLIC_KEY, SECRET_KEY };

struct StoreEntryTypeRow {
    StoreEntryType value;
    std::string_view name;
};

}  // namespace digitalsignatures::store

template <>
struct platform::EnumRows<digitalsignatures::store::StoreEntryType> {
    using T = digitalsignatures::store::StoreEntryType;
    // The size is fixed at 4: a new enumerator needs a row here and a larger count.
    static constexpr std::array<digitalsignatures::store::StoreEntryTypeRow, 4> rows{{
        {T::CERTIFICATE, "CERTIFICATE"},
        {T::PRIVATE_KEY, "PRIVATE_KEY"},
        {T::PUBLIC_KEY, "PUBLIC_KEY"},
        {T::SECRET_KEY, "SECRET_KEY"},
    }};
};
