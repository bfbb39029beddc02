#pragma once
#include <memory>
#include <string_view>

#include "digitalsignatures/cert/CertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSP.hpp"
#include "platform/CertPath.hpp"

namespace digitalsignatures::cert::impl {

// True when an RFC 5280 path leads from element 0 to one of the other
// elements, each of which is a trust anchor and may also be passed through:
// signatures, names, validity now, CA constraints, at most five
// intermediate certificates. No revocation checking. As PKIX trust anchors
// are, the anchor's own dates are not checked (where `openssl verify` fails
// on an expired anchor, this answers true).
class PKIXCertificateVerifier : public CertificateVerifier {
public:
    static constexpr std::string_view CERTSTORE_TYPE = "Collection";
    static constexpr std::string_view CERTPATH_TYPE = "PKIX";
    static constexpr std::string_view OSCP_ENABLE_PROPERTY = "ocsp.enable";
    static constexpr std::string_view OSCP_ENABLE_VALUE = "true";
    static constexpr std::string_view OSCP_URL_PROPERTY = "ocsp.responderURL";
    static constexpr std::string_view OSCP_SUBJECT_PROPERTY = "ocsp.responderCertSubjectName";

    PKIXCertificateVerifier() = default;
    // The responder is written to the process-wide OCSP settings on every
    // verify (and left there). AssertionFailedException when absent.
    explicit PKIXCertificateVerifier(std::shared_ptr<const OCSP> ocsp);

    void setDebug(bool debug) { debug_ = debug; }
    bool verify(CertificateChain chain) const override;
    std::string_view getTypeName() const override { return "PKIXCertificateVerifier"; }

protected:
    // Throws platform::CertPathValidatorError when no path validates.
    virtual platform::PkixResult getValidatorResult(CertificateChain chain) const;

private:
    std::shared_ptr<const OCSP> ocsp_;
    bool debug_ = false;
};

}  // namespace digitalsignatures::cert::impl
