#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keystore/KeyStore.hpp"

namespace platform {

// The Linux personal certificate store: an NSS shared database
// (sql:<dir>, by default $HOME/.pki/nssdb), opened read-only. A folder without
// a database is an empty store. Aliases are the certificates' nicknames
// without a token prefix, sorted; a nickname that several certificates share
// (NSS names by subject) gets " (1)", " (2)"... on the later ones.
class NssKeyStore final : public KeyStore {
public:
    explicit NssKeyStore(std::optional<std::filesystem::path> databaseDir = std::nullopt);
    ~NssKeyStore() override;

    // $HOME/.pki/nssdb
    static std::filesystem::path defaultDatabaseDir();

    std::string type() const override { return "Windows-MY"; }
    void load(const Secret* password) override;
    std::size_t size() const override;
    std::vector<std::string> aliases() const override;
    std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const override;
    bool isKeyEntry(std::string_view alias) const override;
    std::shared_ptr<const PrivateKey> getKey(std::string_view alias, const Secret* password) const override;

    const std::filesystem::path& databaseDir() const { return dir_; }

    struct Context;  // the NSS context, shared with the keys it handed out

private:
    struct Entry {
        std::string alias;
        std::vector<std::uint8_t> der;
        std::shared_ptr<const X509Certificate> certificate;
    };
    const Entry& entry(std::string_view alias) const;
    void requireLoaded() const;

    std::filesystem::path dir_;
    std::shared_ptr<Context> context_;
    bool loaded_ = false;
    std::vector<Entry> entries_;
};

}  // namespace platform
