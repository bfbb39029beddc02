#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::cert {

// Certificate types, named as certificate factories are requested.
enum class CertificateType { X509 };

struct CertificateTypeRow {
    CertificateType value;
    std::string_view name;
    std::string_view type;
};

}  // namespace digitalsignatures::cert

template <>
struct platform::EnumRows<digitalsignatures::cert::CertificateType> {
    using C = digitalsignatures::cert::CertificateType;
    static constexpr std::array<digitalsignatures::cert::CertificateTypeRow, 1> rows{{
        {C::X509, "X509", "X.509"},
    }};
};

namespace digitalsignatures::cert {

constexpr std::string_view getType(CertificateType type) { return platform::enums::row(type).type; }

// The value whose type equals the text ignoring letter case; absent otherwise.
std::optional<CertificateType> getCertificateType(std::optional<std::string_view> type);

}  // namespace digitalsignatures::cert
