#pragma once
#include "digitalsignatures/cert/CertificateBuilderRequest.hpp"
#include "digitalsignatures/cert/PrivateKeyHolder.hpp"

namespace digitalsignatures::cert {

// Issues X.509 certificates from requests.
class CertificateBuilder {
public:
    virtual ~CertificateBuilder() = default;

    // The new certificate alone in the chain, with the private half of its
    // key under the alias "unnamed". Throws CertificateException.
    virtual PrivateKeyHolder build(const CertificateBuilderRequest& request) const = 0;
};

}  // namespace digitalsignatures::cert
