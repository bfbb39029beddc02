#include "digitalsignatures/store/utils/StoreUtils.hpp"

#include <fstream>

#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/IoError.hpp"

namespace digitalsignatures::store::utils {

void StoreUtils::copy(const StorePtr& from, const StorePtr& to, std::span<const AliasPtr> aliases) {
    using util::Assert;
    Assert::notNull(from, "from");
    Assert::notNull(to, "to");
    Assert::notEmpty(aliases, "aliases");

    // The order decides what an alias yields: one that answers to both PRIVATE_KEY and CERTIFICATE
    // is copied once, as the private key, because the break ends its search.
    constexpr StoreEntryType order[] = {StoreEntryType::PRIVATE_KEY, StoreEntryType::CERTIFICATE,
                                        StoreEntryType::PUBLIC_KEY, StoreEntryType::SECRET_KEY};
    for (const auto& alias : aliases) {
        for (const StoreEntryType type : order) {
            if (auto entry = from->get(alias, type)) {
                to->add(entry);
                break;
            }
        }
    }
}

std::shared_ptr<JCAStore> StoreUtils::readFile(KeyStoreType type, const std::string& path,
                                               std::optional<std::string_view> password) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::IoError("cannot read " + path);
    auto store = std::make_shared<JCAStore>(type);
    try {
        store->read(&in, password);
    } catch (const std::ios_base::failure&) {
        // What opens but cannot be read (a folder) is an unreadable file.
        throw platform::IoError("cannot read " + path);
    }
    return store;
}

std::shared_ptr<const PrivateKeyEntry> StoreUtils::getPrivateKeyEntry(const Store& store,
                                                                      std::optional<std::string_view> alias,
                                                                      std::optional<std::string_view> password) {
    std::optional<std::string> name;
    if (alias) {
        name = std::string(*alias);
    } else {
        const auto aliases = store.aliases();
        // An empty store leaves name unset and so ends in the same exception as a missing entry.
        // Only the first alias is tried, not the ones after it.
        if (!aliases.empty()) name = aliases.front()->getName();
    }
    if (name) {
        // The cast gives null both for no entry and for an entry of another class.
        auto entry = std::dynamic_pointer_cast<const PrivateKeyEntry>(
            store.get(std::make_shared<PasswordAlias>(*name, password), StoreEntryType::PRIVATE_KEY));
        // The order matters: the chain must be known to exist before empty() is asked, and to hold
        // something before front() is read.
        if (entry && entry->getValue() && entry->getChain() && !entry->getChain()->empty() &&
            entry->getChain()->front())
            return entry;
    }
    throw StoreException("PrivateKey not found ");
}

}  // namespace digitalsignatures::store::utils
