#pragma once
#include "platform/keystore/FileKeyStore.hpp"

namespace platform::keystore {

// A PKCS#12 file. Aliases are the friendly names; a key and its certificate
// are paired by their local key identifier, the rest of the chain follows
// by issuer. A certificate of its own (a trusted certificate) is one that
// carries a friendly name or the trusted-key-usage attribute Java writes
// (2.16.840.1.113894.746875.1.1); other certificates only complete chains.
// Each key has its own password beside the store password. Written with
// OpenSSL's defaults (AES-256 and PBKDF2, a SHA-256 MAC); old files (RC2,
// RC4, DES) load the legacy provider when they are met. Secret keys are not
// kept. A key the file held in clear (a keyBag) is written shrouded under the
// store password. Iteration counts beyond the JDK's limit (5,000,000) are
// refused before anything is derived with them: the MAC's and the encrypted
// certificates' at loading, a key's when it is asked for.
class Pkcs12KeyStore final : public FileKeyStore {
public:
    static constexpr std::string_view TYPE = "PKCS12";

    std::string type() const override { return std::string(TYPE); }
    using FileKeyStore::load;
    // A wrong password or malformed data: KeyStoreError. Without a password
    // the empty one is tried; failing that, only the parts that are not
    // encrypted are read, as Java reads them.
    void loadFrom(std::istream& in, const Secret* password) override;
    void storeTo(std::ostream& out, const Secret* password) const override;

protected:
    std::vector<std::uint8_t> protectKey(std::span<const std::uint8_t> pkcs8, const Secret& password) const override;
    Secret recoverKey(const Entry& entry, const Secret& password) const override;
};

}  // namespace platform::keystore
