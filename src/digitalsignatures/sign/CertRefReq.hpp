#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::sign {

// Which certificate references a signature must carry.
enum class CertRefReq {
    signerOnly,
    fullPath,
};

struct CertRefReqRow {
    CertRefReq value;
    std::string_view name;
    std::int32_t number;  // as encoded (ENUMERATED)
};

}  // namespace digitalsignatures::sign

template <>
struct platform::EnumRows<digitalsignatures::sign::CertRefReq> {
    using E = digitalsignatures::sign::CertRefReq;
    static constexpr std::array<digitalsignatures::sign::CertRefReqRow, 2> rows{{
        {E::signerOnly, "signerOnly", 1},
        {E::fullPath, "fullPath", 2},
    }};
};

namespace digitalsignatures::sign {

constexpr std::int32_t getValue(CertRefReq v) { return platform::enums::row(v).number; }
constexpr std::string_view toString(CertRefReq v) { return platform::enums::name(v); }
// The constant an ENUMERATED (plain or tagged) holds, absent for a number
// without one; fails on any other element.
inline std::optional<CertRefReq> parseCertRefReq(const platform::der::Element& element) {
    return parseEnumerated<CertRefReq>(element);
}

}  // namespace digitalsignatures::sign
