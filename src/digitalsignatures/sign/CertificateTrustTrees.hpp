/*
 * Holds the list of trust points, each decoded by its own parse() in encoded order.
 */
#pragma once
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CertificateTrustPoint.hpp"

namespace digitalsignatures::sign {

// The trust points a certificate path may start from.
class CertificateTrustTrees : public ASN1Object {
public:
    CertificateTrustTrees() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<std::vector<CertificateTrustPoint>>& getCertificateTrustPoints() const { return certificateTrustPoints; }
    void setCertificateTrustPoints(std::optional<std::vector<CertificateTrustPoint>> v) { certificateTrustPoints = std::move(v); }

private:
    // Absent, not an empty vector, after an empty SEQUENCE is parsed into a new object; a second
    // parse() on the same object adds to the list.
    std::optional<std::vector<CertificateTrustPoint>> certificateTrustPoints;
};

}  // namespace digitalsignatures::sign
