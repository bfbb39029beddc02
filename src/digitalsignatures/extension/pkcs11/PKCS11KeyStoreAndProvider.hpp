#pragma once
#include <memory>
#include <string>

#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"

namespace digitalsignatures::extension::pkcs11 {

// A key store opened on one token slot, and its provider: the store itself,
// named by its configuration's random name. Dropping the last reference
// closes the token session (what removing the provider stands for).
class PKCS11KeyStoreAndProvider {
public:
    explicit PKCS11KeyStoreAndProvider(std::shared_ptr<platform::Pkcs11KeyStore> keyStore)
        : keyStore_(std::move(keyStore)) {}
    virtual ~PKCS11KeyStoreAndProvider() = default;

    virtual const std::shared_ptr<platform::Pkcs11KeyStore>& getKeyStore() const { return keyStore_; }
    virtual const std::shared_ptr<platform::Pkcs11KeyStore>& getProvider() const { return keyStore_; }

private:
    std::shared_ptr<platform::Pkcs11KeyStore> keyStore_;
};

}  // namespace digitalsignatures::extension::pkcs11
