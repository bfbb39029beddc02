#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keystore/KeyStore.hpp"

namespace platform::keystore::memory {

// A key store held in memory, filled by its owner: entries keep the order in
// which they were first set. Like every store it must be loaded before use;
// until then its operations throw KeyStoreError.
class MemoryKeyStore : public KeyStore {
public:
    static constexpr std::string_view TYPE = "Memory";

    // Adds or replaces the entry of `alias`. A key makes it a key entry.
    void setEntry(std::string alias, std::shared_ptr<const X509Certificate> certificate,
                  std::shared_ptr<const PrivateKey> key = nullptr);
    void removeEntry(std::string_view alias);

    std::string type() const override;
    void load(const Secret* password) override;
    std::size_t size() const override;
    std::vector<std::string> aliases() const override;
    std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const override;
    bool isKeyEntry(std::string_view alias) const override;
    std::shared_ptr<const PrivateKey> getKey(std::string_view alias, const Secret* password) const override;

private:
    struct Entry {
        std::string alias;
        std::shared_ptr<const X509Certificate> certificate;
        std::shared_ptr<const PrivateKey> key;
    };
    const Entry* find(std::string_view alias) const;
    void checkLoaded() const;

    std::vector<Entry> entries_;
    bool loaded_ = false;
};

}  // namespace platform::keystore::memory
