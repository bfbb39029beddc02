#include "digitalsignatures/sign/SignatureType.hpp"

#include <string>

#include "digitalsignatures/util/ValueTraits.hpp"
#include "platform/Ascii.hpp"

namespace digitalsignatures::sign {

namespace {

// A remainder after a row's name that turns it into a different algorithm
// or signature encoding: RSASSA-PSS ("andMGF1", "/PSS", "SSA-PSS"), ISO 9796
// and X9.31 padding, the P1363 (r||s) encoding, "/variant" and "andX"
// combinations in general. Signing under the row instead would give a
// signature the caller did not ask for.
bool namesOtherScheme(std::string_view remainder) {
    if (remainder.empty()) return false;
    if (remainder.starts_with("and") || remainder.starts_with("/")) return true;
    for (std::string_view marker : {"mgf", "pss", "9796", "x9", "p1363"}) {
        if (remainder.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

std::optional<SignatureType> getSignType(std::optional<std::string_view> name) {
    if (!name || util::traits::isBlank(*name)) return std::nullopt;
    const std::string wanted = platform::ascii::toLower(*name);
    const auto& rows = platform::EnumRows<SignatureType>::rows;
    for (const auto& row : rows) {
        if (platform::ascii::toLower(row.algorithm) == wanted) return row.value;
    }
    for (const auto& row : rows) {
        const std::string prefix = platform::ascii::toLower(row.algorithm);
        if (wanted.starts_with(prefix) && !namesOtherScheme(std::string_view(wanted).substr(prefix.size()))) {
            return row.value;
        }
    }
    return std::nullopt;
}

}  // namespace digitalsignatures::sign
