#pragma once
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::cert {

// A certificate that stands for another one: every certificate operation
// answers exactly as the wrapped certificate does (same handle, same
// encoding, same failures), so a subclass can carry data of its own and
// still go wherever a certificate is expected.
class DelegateX509Certificate : public platform::X509Certificate {
public:
    // An absent certificate fails with AssertionFailedException "error.notNull".
    explicit DelegateX509Certificate(platform::X509CertificatePtr certificate);

    // The wrapped certificate, the very object given to the constructor.
    const platform::X509CertificatePtr& getDelegate() const { return certificate_; }

private:
    platform::X509CertificatePtr certificate_;
};

}  // namespace digitalsignatures::cert
