/*
 * Passes reads, loading and saving straight to a wrapped store and answers add and remove with an
 * exception, before looking at their arguments.
 */
#include "digitalsignatures/store/ImmutableStore.hpp"

#include "digitalsignatures/util/Assert.hpp"
#include "platform/UnsupportedOperationError.hpp"

namespace digitalsignatures::store {

// The check reads the member, since the parameter is empty once moved from.
ImmutableStore::ImmutableStore(StorePtr store) : store_(std::move(store)) { util::Assert::notNull(store_, "store"); }

bool ImmutableStore::add(const StoreEntryPtr&) { throw platform::UnsupportedOperationError(); }

std::vector<AliasPtr> ImmutableStore::aliases() const { return store_->aliases(); }

StoreEntryPtr ImmutableStore::get(const AliasPtr& alias, StoreEntryType type) const { return store_->get(alias, type); }

void ImmutableStore::read(std::istream* in, std::optional<std::string_view> password) { store_->read(in, password); }

bool ImmutableStore::remove(const AliasPtr&) { throw platform::UnsupportedOperationError(); }

// Over a JCAStore this is its live key store, not a copy.
std::shared_ptr<platform::KeyStore> ImmutableStore::toKeyStore() { return store_->toKeyStore(); }

void ImmutableStore::write(std::ostream* out, std::optional<std::string_view> password) const {
    store_->write(out, password);
}

}  // namespace digitalsignatures::store
