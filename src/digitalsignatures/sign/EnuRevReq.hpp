#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::sign {

// The revocation checks a certificate must pass.
enum class EnuRevReq {
    clrCheck,
    ocspCheck,
    bothCheck,
    eitherCheck,
    noCheck,
    other,
};

struct EnuRevReqRow {
    EnuRevReq value;
    std::string_view name;
    std::int32_t number;  // as encoded (ENUMERATED)
};

}  // namespace digitalsignatures::sign

template <>
struct platform::EnumRows<digitalsignatures::sign::EnuRevReq> {
    using E = digitalsignatures::sign::EnuRevReq;
    static constexpr std::array<digitalsignatures::sign::EnuRevReqRow, 6> rows{{
        {E::clrCheck, "clrCheck", 0},
        {E::ocspCheck, "ocspCheck", 1},
        {E::bothCheck, "bothCheck", 2},
        {E::eitherCheck, "eitherCheck", 3},
        {E::noCheck, "noCheck", 4},
        {E::other, "other", 5},
    }};
};

namespace digitalsignatures::sign {

constexpr std::int32_t getValue(EnuRevReq v) { return platform::enums::row(v).number; }
constexpr std::string_view toString(EnuRevReq v) { return platform::enums::name(v); }
// The constant an ENUMERATED (plain or tagged) holds, absent for a number
// without one; fails on any other element.
inline std::optional<EnuRevReq> parseEnuRevReq(const platform::der::Element& element) {
    return parseEnumerated<EnuRevReq>(element);
}

}  // namespace digitalsignatures::sign
