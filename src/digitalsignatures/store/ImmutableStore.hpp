#pragma once
#include "digitalsignatures/store/Store.hpp"

namespace digitalsignatures::store {

// A view of another store that refuses add and remove
// (platform::UnsupportedOperationError) and forwards the rest; read() still
// loads the wrapped store.
class ImmutableStore : public Store {
public:
    // Throws util::AssertionFailedException "error.notNull" for no store.
    explicit ImmutableStore(StorePtr store);

    bool add(const StoreEntryPtr& entry) override;
    std::vector<AliasPtr> aliases() const override;
    StoreEntryPtr get(const AliasPtr& alias, StoreEntryType type) const override;
    void read(std::istream* in, std::optional<std::string_view> password) override;
    bool remove(const AliasPtr& alias) override;
    std::shared_ptr<platform::KeyStore> toKeyStore() override;
    void write(std::ostream* out, std::optional<std::string_view> password) const override;

private:
    const StorePtr store_;
};

}  // namespace digitalsignatures::store
