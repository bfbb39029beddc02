/*
 * Defines the certificate versions a request can ask for and the table that gives each its
 * printable name.
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::cert {

enum class CertificateVersionType { V1, V3 };

struct CertificateVersionTypeRow {
    CertificateVersionType value;
    std::string_view name;
};

}  // namespace digitalsignatures::cert

template <>
struct platform::EnumRows<digitalsignatures::cert::CertificateVersionType> {
    using V = digitalsignatures::cert::CertificateVersionType;
    // The names match the enumerators letter for letter; a new version needs a row and a larger
    // array size.
    static constexpr std::array<digitalsignatures::cert::CertificateVersionTypeRow, 2> rows{{
        {V::V1, "V1"},
        {V::V3, "V3"},
    }};
};
