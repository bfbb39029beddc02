/*
 * Lists the kinds of X.509 general name and ties each to its name text and context tag number. The
 * numbers sit in a compile-time table, where getType looks up the row of an enumerator and returns
 * its number.
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::cert {

// The kinds of general name; `type` is the kind's context tag number.
enum class AlternativeNameType {
    OTHER_NAME,
    RFC_822_NAME,
    DNS_NAME,
    X400ADDRESS,
    DIRECTORY_NAME,
    EDI_PART_NAME,
    UNIFORM_RESOURCE_IDENTIFIER,
    IP_ADDRESS,
    REGISTERED_ID,
};

struct AlternativeNameTypeRow {
    AlternativeNameType value;
    std::string_view name;
    int type;
};

}  // namespace digitalsignatures::cert

// This specialization has to stand before getType, whose lookup uses it.
template <>
struct platform::EnumRows<digitalsignatures::cert::AlternativeNameType> {
    using A = digitalsignatures::cert::AlternativeNameType;
    // A new enumerator needs a row here and a larger array size. For DNS_NAME the lookup finds the
    // third row and getType returns 2.
    static constexpr std::array<digitalsignatures::cert::AlternativeNameTypeRow, 9> rows{{
        {A::OTHER_NAME, "OTHER_NAME", 0},
        {A::RFC_822_NAME, "RFC_822_NAME", 1},
        {A::DNS_NAME, "DNS_NAME", 2},
        {A::X400ADDRESS, "X400ADDRESS", 3},
        {A::DIRECTORY_NAME, "DIRECTORY_NAME", 4},
        {A::EDI_PART_NAME, "EDI_PART_NAME", 5},
        {A::UNIFORM_RESOURCE_IDENTIFIER, "UNIFORM_RESOURCE_IDENTIFIER", 6},
        {A::IP_ADDRESS, "IP_ADDRESS", 7},
        {A::REGISTERED_ID, "REGISTERED_ID", 8},
    }};
};

namespace digitalsignatures::cert {

constexpr int getType(AlternativeNameType type) { return platform::enums::row(type).type; }

}  // namespace digitalsignatures::cert
