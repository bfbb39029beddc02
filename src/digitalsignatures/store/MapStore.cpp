/*
 * Keeps certificates and keys in four hash maps, one per kind, and converts them to a platform key
 * store on request. The entry type picks the map in add() and get(), while remove(), aliases() and
 * toKeyStore() go through all four. Stored values are unwrapped from their entries, and get()
 * builds a new entry around the caller's alias each time. The maps are also handed out by
 * reference, so their content can change without passing the checks in add().
 */
#include "digitalsignatures/store/MapStore.hpp"

#include <typeinfo>

#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::store {

namespace {

using util::Assert;

// The reference belongs to the alias and is valid only as long as the alias keeps that name.
const std::string& nameOf(const Alias& alias) {
    Assert::notNull(alias.getName(), "alias.name");
    return *alias.getName();
}

}  // namespace

bool MapStore::add(const StoreEntryPtr& entry) {
    Assert::notNull(entry, "entry");
    Assert::notNull(entry->getAlias(), "entry.alias");
    const StoreEntryType type = entry->getType();
    // Null values are refused here, so get() can use a null result to mean that nothing was found.
    if (!entry->hasValue()) Assert::notNull(nullptr, "entry.value");
    const std::string& name = nameOf(*entry->getAlias());

    switch (type) {
        case StoreEntryType::CERTIFICATE: {
            const auto* certificate = std::get_if<CertificatePtr>(&entry->getValue());
            // Reached when an entry's declared type disagrees with the value it holds; the map is
            // then left untouched.
            if (certificate == nullptr) throw std::bad_cast();
            // insert_or_assign replaces an earlier value, where insert would silently keep it.
            certificates_.insert_or_assign(name, *certificate);
            break;
        }
        case StoreEntryType::PRIVATE_KEY: {
            const auto* keyEntry = dynamic_cast<const PrivateKeyEntry*>(entry.get());
            if (keyEntry == nullptr) throw std::bad_cast();
            // The holder stores a plain chain, so an absent one becomes empty here and get() turns
            // it back into an absent one.
            privateKeys_.insert_or_assign(name, cert::PrivateKeyHolder(keyEntry->getValue(), keyEntry->getChain().value_or(CertificateChain{}), name));
            break;
        }
        case StoreEntryType::PUBLIC_KEY: {
            const auto* key = std::get_if<PublicKeyPtr>(&entry->getValue());
            if (key == nullptr) throw std::bad_cast();
            publicKeys_.insert_or_assign(name, *key);
            break;
        }
        case StoreEntryType::SECRET_KEY: {
            const auto* key = std::get_if<SecretKeyPtr>(&entry->getValue());
            if (key == nullptr) throw std::bad_cast();
            secretKeys_.insert_or_assign(name, *key);
            break;
        }
    }
    return true;
}

std::vector<AliasPtr> MapStore::aliases() const {
    std::vector<AliasPtr> out;
    // The sum is exact, since a name is listed once for each map that holds it: "a" as both
    // certificate and private key takes two places.
    out.reserve(certificates_.size() + privateKeys_.size() + publicKeys_.size() + secretKeys_.size());
    const auto list = [&](const auto& map) {
        // The maps are unordered, so the order of names within one kind is unspecified and may
        // change after an insertion.
        for (const auto& [name, value] : map) out.push_back(std::make_shared<Alias>(name));
    };
    list(certificates_);
    list(privateKeys_);
    list(publicKeys_);
    list(secretKeys_);
    return out;
}

StoreEntryPtr MapStore::get(const AliasPtr& alias, StoreEntryType type) const {
    Assert::notNull(alias, "alias");
    const std::string& name = nameOf(*alias);
    switch (type) {
        case StoreEntryType::CERTIFICATE:
            if (auto it = certificates_.find(name); it != certificates_.end())
                return std::make_shared<CertificateEntry>(alias, it->second);
            break;
        case StoreEntryType::PRIVATE_KEY:
            if (auto it = privateKeys_.find(name); it != privateKeys_.end()) {
                const auto& chain = it->second.getChain();
                // The entry gets its own copy of the chain, so later changes to the map do not
                // alter it.
                return std::make_shared<PrivateKeyEntry>(
                    alias, it->second.getPrivateKey(),
                    chain.empty() ? std::nullopt : std::optional<CertificateChain>(chain));
            }
            break;
        case StoreEntryType::PUBLIC_KEY:
            if (auto it = publicKeys_.find(name); it != publicKeys_.end())
                return std::make_shared<PublicKeyEntry>(alias, it->second);
            break;
        case StoreEntryType::SECRET_KEY:
            if (auto it = secretKeys_.find(name); it != secretKeys_.end())
                return std::make_shared<SecretKeyEntry>(alias, it->second);
            break;
    }
    // No entry of the requested kind has this name, though another kind may: a certificate under
    // "a" is not found by a search for a secret key.
    return nullptr;
}

bool MapStore::remove(const AliasPtr& alias) {
    Assert::notNull(alias, "alias");
    const std::string& name = nameOf(*alias);
    // Erasing a missing name does nothing, so no lookup is needed first.
    certificates_.erase(name);
    privateKeys_.erase(name);
    publicKeys_.erase(name);
    secretKeys_.erase(name);
    return true;
}

// Builds a new store on every call, so later changes on either side do not reach the other. The
// first entry that is refused ends the conversion with an exception, and the caller gets no partly
// filled store.
std::shared_ptr<platform::KeyStore> MapStore::toKeyStore() {
    JCAStore store(KeyStoreType::JKS);
    for (const auto& [name, certificate] : certificates_)
        store.add(std::make_shared<CertificateEntry>(std::make_shared<Alias>(name), certificate));
    for (const auto& [name, holder] : privateKeys_) {
        const auto& chain = holder.getChain();
        // The new Alias has no password, so JCAStore::add() sets the key without one.
        store.add(std::make_shared<PrivateKeyEntry>(
            std::make_shared<Alias>(name), holder.getPrivateKey(),
            chain.empty() ? std::nullopt : std::optional<CertificateChain>(chain)));
    }
    // With no public keys this loop does nothing; a single one makes the whole conversion fail.
    for (const auto& [name, key] : publicKeys_)
        store.add(std::make_shared<PublicKeyEntry>(std::make_shared<Alias>(name), key));
    for (const auto& [name, key] : secretKeys_)
        store.add(std::make_shared<SecretKeyEntry>(std::make_shared<Alias>(name), key));
    // The shared pointer keeps the key store alive after the local JCAStore is destroyed.
    return store.toKeyStore();
}

}  // namespace digitalsignatures::store
