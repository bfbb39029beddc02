#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "digitalsignatures/extension/pkcs11/CertificatePrivateKey.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"

namespace digitalsignatures::extension::pkcs11 {

// A private key that lives on a token, with the token key store it came
// from. The key signs through that store's logged-in session, which stays
// open as long as either is held.
class PKCS11PrivateKeyAndProvider : public CertificatePrivateKey {
public:
    PKCS11PrivateKeyAndProvider(std::shared_ptr<const platform::PrivateKey> privateKey,
                                std::shared_ptr<const platform::Pkcs11KeyStore> provider)
        : CertificatePrivateKey(std::move(privateKey)), provider_(std::move(provider)) {}

    virtual std::shared_ptr<const platform::Pkcs11KeyStore> getProvider() const { return provider_; }

private:
    std::shared_ptr<const platform::Pkcs11KeyStore> provider_;
};

// The token's PKCS#1 v1.5 signature of a DigestInfo over `hash`: the SHA-512
// identifier when cryptAlg is SHA512_RSA, else SHA-256, whatever the hash's
// length. Throws on a missing key or a token
// failure.
std::vector<std::uint8_t> signWithPKCS11(std::span<const std::uint8_t> hash, platform::SignatureScheme cryptAlg,
                                         const PKCS11PrivateKeyAndProvider& key);

}  // namespace digitalsignatures::extension::pkcs11
