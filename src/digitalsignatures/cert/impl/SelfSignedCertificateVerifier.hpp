#pragma once
#include "digitalsignatures/cert/CertificateVerifier.hpp"

namespace digitalsignatures::cert::impl {

// True when element 0 is not signed by its own key.
class SelfSignedCertificateVerifier : public CertificateVerifier {
public:
    bool verify(CertificateChain chain) const override;
    std::string_view getTypeName() const override { return "SelfSignedCertificateVerifier"; }

protected:
    // Whether the certificate's signature verifies under its own key. A key
    // of another type than the signature's is simply not the signer. A key
    // that cannot be loaded, or a signature algorithm that is not known,
    // fails with CertificateException: a check that cannot run is no answer.
    virtual bool isSelfSigned(const platform::X509Certificate& certificate) const;
};

}  // namespace digitalsignatures::cert::impl
