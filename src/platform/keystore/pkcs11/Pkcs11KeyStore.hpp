#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <p11-kit/pkcs11.h>

#include "platform/keystore/KeyStore.hpp"
#include "platform/keystore/PasswordSource.hpp"
#include "platform/pkcs11/Pkcs11Session.hpp"

namespace platform {

namespace pkcs11 {
class Pkcs11Module;
}

// The settings of one token key store, read from "key = value" lines:
// "name", "library" (the module file), "slotListIndex" (position among the
// slots with a token present) or "slot" (slot identifier), "description",
// or, instead of a module, "nssSecmodDirectory" (an NSS database folder,
// "sql:" before it allowed). Other keys are accepted and left alone, a
// "{ ... }" value may span lines, "#" starts a comment, a value may stand
// between double quotes. The module, slot, database and name can be given
// only once, so text appended to a configuration cannot point the store
// elsewhere.
struct Pkcs11Config {
    std::string name;
    std::string library;
    std::optional<unsigned long> slotListIndex;
    std::optional<CK_SLOT_ID> slot;
    std::optional<std::string> nssSecmodDirectory;

    // Throws KeyStoreError naming the offending line or keyword.
    static Pkcs11Config parse(std::string_view text);

    // The slot this configuration names on the module: the given one, else
    // the slotListIndex-th (default 0) with a token present. Throws
    // KeyStoreError when there is no such token.
    CK_SLOT_ID slotOn(const pkcs11::Pkcs11Module& module) const;
};

// Which token a store must find in its slot: the one an earlier look saw.
struct TokenIdentity {
    CK_SLOT_ID slotId;
    std::string serial;  // CK_TOKEN_INFO.serialNumber, trimmed
};

// The session of a loaded token store, shared with the keys it handed out so
// that a key keeps signing after the store is gone.
struct Pkcs11TokenSession {
    Pkcs11TokenSession(pkcs11::Pkcs11Session s, PasswordSource pins)
        : session(std::move(s)), pinSource(std::move(pins)) {}
    pkcs11::Pkcs11Session session;
    PasswordSource pinSource;  // for keys that want the PIN at every use
    std::mutex mutex;          // one operation at a time per session
};

// A key store on one slot of a PKCS#11 token. load() logs in with the PIN;
// each certificate object is an entry, a key entry when a private key with
// the same CKA_ID is on the token. Aliases are the certificates' labels (else
// the hex CKA_ID), made unique with " (1)", " (2)"..., in the token's order.
// A key marked CKA_ALWAYS_AUTHENTICATE asks `pinSource` for the PIN at every
// signature (the context-specific login); without a source it cannot sign.
class Pkcs11KeyStore final : public KeyStore {
public:
    // Throws KeyStoreError when the configuration is not usable (names no
    // module).
    explicit Pkcs11KeyStore(std::string_view configText,
                            std::optional<TokenIdentity> expected = std::nullopt, PasswordSource pinSource = {});
    ~Pkcs11KeyStore() override;

    std::string type() const override { return "PKCS11"; }
    // Throws KeyStoreError: pkcs11::Pkcs11Error for the token's answer (a
    // wrong PIN is "C_Login failed: CKR_PIN_INCORRECT"), the plain kind for
    // no such slot or another token.
    void load(const Secret* pin) override;
    std::size_t size() const override;
    std::vector<std::string> aliases() const override;
    std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const override;
    bool isKeyEntry(std::string_view alias) const override;
    // The token keeps the key; the password is not needed after load().
    std::shared_ptr<const PrivateKey> getKey(std::string_view alias, const Secret* password) const override;

    const Pkcs11Config& config() const noexcept { return config_; }
    // The slot identifier the store was loaded on.
    CK_SLOT_ID slotId() const;

private:
    struct Entry {
        std::string alias;
        std::shared_ptr<const X509Certificate> certificate;
        std::optional<CK_OBJECT_HANDLE> key;
        CK_KEY_TYPE keyType = CKK_RSA;
        bool alwaysAuthenticate = false;
    };
    const Entry& entry(std::string_view alias) const;
    void requireLoaded() const;

    Pkcs11Config config_;
    std::optional<TokenIdentity> expected_;
    PasswordSource pinSource_;
    std::shared_ptr<Pkcs11TokenSession> session_;
    std::vector<Entry> entries_;
};

}  // namespace platform
