#pragma once
#include <vector>

#include "digitalsignatures/cert/CertificateVerifier.hpp"
#include "platform/CertPath.hpp"

namespace digitalsignatures::cert::impl {

// True when every link of the chain is signed by the next certificate, at
// least one issuer (positions 1 and up) is byte for byte one of the trusted
// certificates, and the path from element 0 to them validates now, as every
// trust check judges one (dates, CA constraints and key usages, path
// lengths, critical extensions).
class HierarchyCertificateVerifier : public CertificateVerifier {
public:
    // AssertionFailedException for an absent certificate or an empty list.
    explicit HierarchyCertificateVerifier(platform::X509CertificatePtr certificate);
    explicit HierarchyCertificateVerifier(std::vector<platform::X509CertificatePtr> certificates);

    bool verify(CertificateChain chain) const override;
    std::string_view getTypeName() const override { return "HierarchyCertificateVerifier"; }

private:
    std::vector<platform::X509CertificatePtr> certificates_;
    platform::TrustAnchors anchors_;
};

}  // namespace digitalsignatures::cert::impl
