#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::sign {

// How attributes of the signer are to be shown.
enum class HowCertAttribute {
    claimedAttribute,
    certifiedAttribtes,
    either,
};

struct HowCertAttributeRow {
    HowCertAttribute value;
    std::string_view name;
    std::int32_t number;  // as encoded (ENUMERATED)
};

}  // namespace digitalsignatures::sign

template <>
struct platform::EnumRows<digitalsignatures::sign::HowCertAttribute> {
    using E = digitalsignatures::sign::HowCertAttribute;
    static constexpr std::array<digitalsignatures::sign::HowCertAttributeRow, 3> rows{{
        {E::claimedAttribute, "claimedAttribute", 0},
        {E::certifiedAttribtes, "certifiedAttribtes", 1},
        {E::either, "either", 2},
    }};
};

namespace digitalsignatures::sign {

constexpr std::int32_t getValue(HowCertAttribute v) { return platform::enums::row(v).number; }
constexpr std::string_view toString(HowCertAttribute v) { return platform::enums::name(v); }
// The constant an ENUMERATED (plain or tagged) holds, absent for a number
// without one; fails on any other element.
inline std::optional<HowCertAttribute> parseHowCertAttribute(const platform::der::Element& element) {
    return parseEnumerated<HowCertAttribute>(element);
}

}  // namespace digitalsignatures::sign
