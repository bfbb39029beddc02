#pragma once
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "digitalsignatures/store/StoreEntry.hpp"
#include "digitalsignatures/store/StoreEntryType.hpp"
#include "platform/keystore/KeyStore.hpp"

namespace digitalsignatures::store {

// Certificates and keys by alias, wherever they live (a platform key store,
// memory). Entries are keyed by the alias's name; the Alias object given to
// get() is the alias of the entry it returns. Argument checks fail with the
// Assert keys ("error.notNull"); the store's own failures are
// StoreException. One thread at a time.
class Store {
public:
    virtual ~Store() = default;

    // True once stored.
    virtual bool add(const StoreEntryPtr& entry) = 0;
    // A new Alias per stored name.
    virtual std::vector<AliasPtr> aliases() const = 0;
    // The entry of that kind under the alias's name; absent when none.
    virtual StoreEntryPtr get(const AliasPtr& alias, StoreEntryType type) const = 0;
    // Loads the content; `in` absent opens the store without a stream (a
    // token logs in with the password as its PIN).
    virtual void read(std::istream* in, std::optional<std::string_view> password) = 0;
    // True once the name is gone.
    virtual bool remove(const AliasPtr& alias) = 0;
    // A platform key store holding this store's content.
    virtual std::shared_ptr<platform::KeyStore> toKeyStore() = 0;
    virtual void write(std::ostream* out, std::optional<std::string_view> password) const = 0;
};

using StorePtr = std::shared_ptr<Store>;

}  // namespace digitalsignatures::store
