/*
 * Finds a certificate type from its text by searching the enum's table.
 */
#include "digitalsignatures/cert/CertificateType.hpp"

#include "platform/Ascii.hpp"

namespace digitalsignatures::cert {

std::optional<CertificateType> getCertificateType(std::optional<std::string_view> type) {
    if (!type) return std::nullopt;
    // "x.509" finds X509, while "X509" finds nothing: the dot counts.
    return platform::enums::findIf<CertificateType>(
        [&](const auto& row) { return platform::ascii::equalsIgnoreCase(row.type, *type); });
}

}  // namespace digitalsignatures::cert
