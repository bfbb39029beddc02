#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keystore/KeyStore.hpp"
#include "platform/keystore/PasswordSource.hpp"

namespace platform {

// The Linux personal certificate store: an NSS shared database
// (sql:<dir>, by default $HOME/.pki/nssdb), opened read-only. A folder without
// a database is an empty store. Aliases are the certificates' nicknames
// without a token prefix, sorted; a nickname that several certificates share
// (NSS names by subject) gets " (1)", " (2)"... on the later ones.
//
// Each store opens its database as a slot of its own and looks for
// certificates and keys only there, so several databases (the personal
// store, a browser profile) live side by side in one process. A database
// with a primary password lists its certificates without it; its keys need
// the login, with the password given to load() or else asked of
// `passwords` when a key is first wanted.
class NssKeyStore final : public KeyStore {
public:
    explicit NssKeyStore(std::optional<std::filesystem::path> databaseDir = std::nullopt,
                         PasswordSource passwords = {});
    ~NssKeyStore() override;

    // $HOME/.pki/nssdb
    static std::filesystem::path defaultDatabaseDir();

    std::string type() const override { return "Windows-MY"; }
    // A password given here logs in at once (a wrong one fails with
    // KeyStoreError); none defers the login to the first key wanted.
    void load(const Secret* password) override;
    std::size_t size() const override;
    std::vector<std::string> aliases() const override;
    std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const override;
    // For a database with a primary password this may ask for it.
    bool isKeyEntry(std::string_view alias) const override;
    std::shared_ptr<const PrivateKey> getKey(std::string_view alias, const Secret* password) const override;

    const std::filesystem::path& databaseDir() const { return dir_; }

    struct Context;  // the database's slot, shared with the keys it handed out

private:
    struct Entry;
    const Entry* entry(std::string_view alias) const;
    void requireLoaded() const;

    std::filesystem::path dir_;
    PasswordSource passwords_;
    std::shared_ptr<Context> context_;
    bool loaded_ = false;
    std::vector<Entry> entries_;
};

}  // namespace platform
