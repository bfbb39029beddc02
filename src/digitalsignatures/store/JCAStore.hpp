#pragma once
#include <memory>

#include "digitalsignatures/store/KeyStoreType.hpp"
#include "digitalsignatures/store/Store.hpp"

namespace digitalsignatures::store {

// A Store over a platform key store: a PKCS#12 or JKS file, a token slot,
// the personal store. Key passwords come from PasswordAlias; a password
// that is absent, empty or blank is no password (keys are then protected
// with the empty one). Failures of the platform store are StoreException
// with the failure as cause; stream failures (platform::IoError), a refused
// argument (a key without a chain), a type mismatch (std::bad_cast) and the
// checks reach the caller unchanged.
class JCAStore : public Store {
public:
    // A new store of that type, loaded empty (a token: a session without
    // login; "PKCS11" takes its configuration from the first token provider
    // of platform::Providers). Every failure is StoreException.
    explicit JCAStore(KeyStoreType type);
    // Wraps the store as it is; an unloaded one fails every operation
    // until read() loads it.
    explicit JCAStore(std::shared_ptr<platform::KeyStore> keyStore);

    bool add(const StoreEntryPtr& entry) override;
    std::vector<AliasPtr> aliases() const override;
    StoreEntryPtr get(const AliasPtr& alias, StoreEntryType type) const override;
    void read(std::istream* in, std::optional<std::string_view> password) override;
    bool remove(const AliasPtr& alias) override;
    // The wrapped store itself.
    std::shared_ptr<platform::KeyStore> toKeyStore() override;
    void write(std::ostream* out, std::optional<std::string_view> password) const override;

private:
    std::shared_ptr<platform::KeyStore> keyStore_;
};

}  // namespace digitalsignatures::store
