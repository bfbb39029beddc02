/*
 * Holds the trust trees and the revocation requirements for a signing certificate, each parsed by
 * its own class from one element of a sequence.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CertRevReq.hpp"
#include "digitalsignatures/sign/CertificateTrustTrees.hpp"

namespace digitalsignatures::sign {

// The trust conditions of the signing certificate.
class SigningCertTrustCondition : public ASN1Object {
public:
    SigningCertTrustCondition() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<CertRevReq>& getSignerRevReq() const { return signerRevReq; }
    const std::optional<CertificateTrustTrees>& getSignerTrustTrees() const { return signerTrustTrees; }
    void setSignerRevReq(std::optional<CertRevReq> v) { signerRevReq = std::move(v); }
    void setSignerTrustTrees(std::optional<CertificateTrustTrees> v) { signerTrustTrees = std::move(v); }

private:
    // Declared in the order parse reads them, trees first. Both are empty until parse or a setter
    // fills them.
    std::optional<CertificateTrustTrees> signerTrustTrees;
    std::optional<CertRevReq> signerRevReq;
};

}  // namespace digitalsignatures::sign
