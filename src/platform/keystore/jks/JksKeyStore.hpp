#pragma once
#include "platform/keystore/FileKeyStore.hpp"

namespace platform::keystore {

// The Java key-store format "JKS": private keys with their chains, each
// under its own password, and trusted certificates, behind a SHA-1 check of
// the whole file keyed with the store password. Aliases are written in
// lower case, as Java writes them. Secret keys have no place in it.
class JksKeyStore final : public FileKeyStore {
public:
    static constexpr std::string_view TYPE = "JKS";

    std::string type() const override { return std::string(TYPE); }
    using FileKeyStore::load;
    // A wrong password, a file of another format or one altered byte:
    // KeyStoreError. Without a password the check is skipped, as Java skips it.
    void loadFrom(std::istream& in, const Secret* password) override;
    void storeTo(std::ostream& out, const Secret* password) const override;

protected:
    std::vector<std::uint8_t> protectKey(std::span<const std::uint8_t> pkcs8, const Secret& password) const override;
    Secret recoverKey(const Entry& entry, const Secret& password) const override;
    std::string storedAlias(std::string_view alias) const override { return foldAlias(alias); }
};

}  // namespace platform::keystore
