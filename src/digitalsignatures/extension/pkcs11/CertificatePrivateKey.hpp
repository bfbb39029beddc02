#pragma once
#include <memory>

#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::extension::pkcs11 {

// The private key found for a certificate, as the lookup returns it and the
// certificate-key cache keeps it. The token variant derives from it. The key
// may be absent: users test for it.
class CertificatePrivateKey {
public:
    explicit CertificatePrivateKey(std::shared_ptr<const platform::PrivateKey> privateKey)
        : privateKey_(std::move(privateKey)) {}
    virtual ~CertificatePrivateKey() = default;

    virtual std::shared_ptr<const platform::PrivateKey> getPrivateKey() const { return privateKey_; }

private:
    std::shared_ptr<const platform::PrivateKey> privateKey_;
};

}  // namespace digitalsignatures::extension::pkcs11
