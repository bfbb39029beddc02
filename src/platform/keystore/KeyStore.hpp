#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Secret.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace platform {

class X509Certificate;

// A key store by type: the personal store, one token slot, a PKCS#12 or JKS
// file, or memory. Backends live in sibling folders of this header. Every
// operation but load() fails on a store that was never loaded.
class KeyStore {
public:
    virtual ~KeyStore() = default;

    virtual std::string type() const = 0;

    // Opens the store; for a token the password is the PIN (a wrong one fails).
    virtual void load(const Secret* password) = 0;

    virtual std::size_t size() const = 0;
    // In the store's own, stable order.
    virtual std::vector<std::string> aliases() const = 0;
    // Absent when the alias holds no certificate.
    virtual std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const = 0;
    virtual bool isKeyEntry(std::string_view alias) const = 0;
    // Absent when the alias holds no private key.
    virtual std::shared_ptr<const PrivateKey> getKey(std::string_view alias,
                                                     const Secret* password) const = 0;
};

}  // namespace platform
