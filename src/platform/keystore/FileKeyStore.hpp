#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keystore/KeyStore.hpp"

namespace platform::keystore {

// What the stores kept in a file (PKCS#12, JKS) share: their entries in
// memory in file order, aliases found in any letter case (as Java's stores
// find them), keys kept protected as the file holds them and unlocked only
// when asked for with their own password. An absent key password is the
// empty one. load() with no stream makes an empty store.
class FileKeyStore : public KeyStore {
public:
    void load(const Secret* password) override;

    std::size_t size() const override;
    std::vector<std::string> aliases() const override;
    bool containsAlias(std::string_view alias) const override;
    std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const override;
    Chain getCertificateChain(std::string_view alias) const override;
    bool isKeyEntry(std::string_view alias) const override;
    bool isCertificateEntry(std::string_view alias) const override;
    // Throws KeyStoreError when the password does not unlock the key.
    std::shared_ptr<const PrivateKey> getKey(std::string_view alias, const Secret* password) const override;

    // The key must be one held in this process (a software key); a token's
    // key cannot leave its token (KeyStoreError). An empty chain is an
    // invalid argument.
    void setKeyEntry(std::string_view alias, std::shared_ptr<const PrivateKey> key, const Secret* password,
                     const Chain& chain) override;
    void setCertificateEntry(std::string_view alias, std::shared_ptr<const X509Certificate> certificate) override;
    // KeyStoreError: these stores keep private keys and certificates only.
    void setSecretKeyEntry(std::string_view alias, const SecretKey& key, const Secret* password) override;
    void deleteEntry(std::string_view alias) override;

    // The form aliases are compared in: lower case, as Java's stores fold it.
    static std::string foldAlias(std::string_view alias);

protected:
    struct Entry {
        std::string alias;
        bool isKey = false;
        Chain chain;  // a certificate entry: its certificate alone
        // The key as the format keeps it, protected; or, when `plainKey`, an
        // unencrypted PKCS#8 a file held (a PKCS#12 keyBag).
        Secret key;
        bool plainKey = false;
        std::int64_t date = 0;  // milliseconds since 1970
    };

    // The format's protection of a PKCS#8 key, and its way back; recoverKey
    // throws KeyStoreError for a password that does not unlock it.
    virtual std::vector<std::uint8_t> protectKey(std::span<const std::uint8_t> pkcs8, const Secret& password) const = 0;
    virtual Secret recoverKey(const Entry& entry, const Secret& password) const = 0;
    // For the writers: a key entry's key as the file is to keep it. A key
    // held in clear is protected here under the store password: no key is
    // ever written plain.
    std::vector<std::uint8_t> keyToWrite(const Entry& entry, const Secret& storePassword) const;
    // The alias as the format writes it.
    virtual std::string storedAlias(std::string_view alias) const { return std::string(alias); }

    // For the readers: replaces the content with what a file held.
    void replaceEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const;
    void requireLoaded() const;

private:
    const Entry* find(std::string_view alias) const;
    void put(Entry entry);

    std::vector<Entry> entries_;
    bool loaded_ = false;
};

}  // namespace platform::keystore
