#pragma once
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Secret.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace platform {

class X509Certificate;
class SecretKey;

// A key store by type: the personal store, one token slot, a PKCS#12 or JKS
// file, or memory. Backends live in sibling folders of this header. Every
// operation but load() fails on a store that was never loaded. Failures of
// the store are KeyStoreError; a caller's mistake (a key entry without a
// chain) is std::invalid_argument.
//
// Stores that the process cannot write (the personal store, a token) refuse
// the writing operations with KeyStoreError; so do stores that are not kept
// in a stream for loadFrom/storeTo.
class KeyStore {
public:
    using Chain = std::vector<std::shared_ptr<const X509Certificate>>;

    virtual ~KeyStore() = default;

    virtual std::string type() const = 0;

    // Opens the store; for a token the password is the PIN (a wrong one
    // fails). A file store starts empty.
    virtual void load(const Secret* password) = 0;
    // Reads a file store from `in` (read to its end); the password checks the
    // file's integrity (absent: unchecked, as far as the format allows). A
    // stream that fails is IoError.
    virtual void loadFrom(std::istream& in, const Secret* password);
    // Writes a file store to `out`, protected by the password (absent: the
    // empty one), and flushes it; a stream that fails is IoError. Keys are
    // always written protected.
    virtual void storeTo(std::ostream& out, const Secret* password) const;

    virtual std::size_t size() const = 0;
    // In the store's own, stable order.
    virtual std::vector<std::string> aliases() const = 0;
    virtual bool containsAlias(std::string_view alias) const;
    // Absent when the alias holds no certificate.
    virtual std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const = 0;
    // A key entry's chain, its key's certificate first; empty for any other
    // alias.
    virtual Chain getCertificateChain(std::string_view alias) const;
    virtual bool isKeyEntry(std::string_view alias) const = 0;
    // A certificate held on its own (a trusted certificate), not a key's.
    virtual bool isCertificateEntry(std::string_view alias) const;
    // Absent when the alias holds no private key.
    virtual std::shared_ptr<const PrivateKey> getKey(std::string_view alias,
                                                     const Secret* password) const = 0;
    // Absent when the alias holds no secret key.
    virtual std::shared_ptr<const SecretKey> getSecretKey(std::string_view alias, const Secret* password) const;

    // Adds or replaces entries. A private key must come with its chain.
    virtual void setKeyEntry(std::string_view alias, std::shared_ptr<const PrivateKey> key, const Secret* password,
                             const Chain& chain);
    virtual void setSecretKeyEntry(std::string_view alias, const SecretKey& key, const Secret* password);
    virtual void setCertificateEntry(std::string_view alias, std::shared_ptr<const X509Certificate> certificate);
    virtual void deleteEntry(std::string_view alias);
};

}  // namespace platform
