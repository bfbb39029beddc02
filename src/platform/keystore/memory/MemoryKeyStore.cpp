/*
 * Keeps entries in a plain vector and finds them by a linear scan for the exact alias. The owner
 * may set and remove entries before load() as well as after it, since load() only raises a flag
 * and neither reads nor clears anything. The methods that read entries go through checkLoaded(),
 * directly or by way of find(), and throw until that flag is up.
 */
#include "platform/keystore/memory/MemoryKeyStore.hpp"

#include <algorithm>

#include "platform/keystore/KeyStoreError.hpp"

namespace platform::keystore::memory {

void MemoryKeyStore::setEntry(std::string alias, std::shared_ptr<const X509Certificate> certificate,
                              std::shared_ptr<const PrivateKey> key) {
    // Replacing in place keeps the entry's position and keeps aliases unique, which lets find()
    // stop at the first match.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.alias == alias; });
    if (it != entries_.end()) {
        it->certificate = std::move(certificate);
        it->key = std::move(key);
    } else {
        entries_.push_back({std::move(alias), std::move(certificate), std::move(key)});
    }
}

void MemoryKeyStore::removeEntry(std::string_view alias) {
    std::erase_if(entries_, [&](const Entry& e) { return e.alias == alias; });
}

std::string MemoryKeyStore::type() const { return std::string(TYPE); }

void MemoryKeyStore::load(const Secret*) { loaded_ = true; }

void MemoryKeyStore::checkLoaded() const {
    if (!loaded_) throw KeyStoreError("Uninitialized keystore");
}

// The pointer leads into the vector, so it must not be kept across setEntry() or removeEntry().
const MemoryKeyStore::Entry* MemoryKeyStore::find(std::string_view alias) const {
    checkLoaded();
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.alias == alias; });
    return it == entries_.end() ? nullptr : &*it;
}

std::size_t MemoryKeyStore::size() const {
    checkLoaded();
    return entries_.size();
}

std::vector<std::string> MemoryKeyStore::aliases() const {
    checkLoaded();
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.alias);
    return out;
}

std::shared_ptr<const X509Certificate> MemoryKeyStore::getCertificate(std::string_view alias) const {
    const Entry* e = find(alias);
    return e ? e->certificate : nullptr;
}

bool MemoryKeyStore::isKeyEntry(std::string_view alias) const {
    const Entry* e = find(alias);
    // False both for an unknown alias and for an entry that holds only a certificate.
    return e && e->key;
}

std::shared_ptr<const PrivateKey> MemoryKeyStore::getKey(std::string_view alias, const Secret*) const {
    const Entry* e = find(alias);
    return e ? e->key : nullptr;
}

}  // namespace platform::keystore::memory
