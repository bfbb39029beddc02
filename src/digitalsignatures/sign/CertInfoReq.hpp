#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::sign {

// Which certificates a signature must carry.
enum class CertInfoReq {
    none,
    signerOnly,
    fullPath,
};

struct CertInfoReqRow {
    CertInfoReq value;
    std::string_view name;
    std::int32_t number;  // as encoded (ENUMERATED)
};

}  // namespace digitalsignatures::sign

template <>
struct platform::EnumRows<digitalsignatures::sign::CertInfoReq> {
    using E = digitalsignatures::sign::CertInfoReq;
    static constexpr std::array<digitalsignatures::sign::CertInfoReqRow, 3> rows{{
        {E::none, "none", 0},
        {E::signerOnly, "signerOnly", 1},
        {E::fullPath, "fullPath", 2},
    }};
};

namespace digitalsignatures::sign {

constexpr std::int32_t getValue(CertInfoReq v) { return platform::enums::row(v).number; }
constexpr std::string_view toString(CertInfoReq v) { return platform::enums::name(v); }
// The constant an ENUMERATED (plain or tagged) holds, absent for a number
// without one; fails on any other element.
inline std::optional<CertInfoReq> parseCertInfoReq(const platform::der::Element& element) {
    return parseEnumerated<CertInfoReq>(element);
}

}  // namespace digitalsignatures::sign
