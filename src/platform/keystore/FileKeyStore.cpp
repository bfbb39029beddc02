/*
 * Holds a file store's entries in one vector and answers lookups by scanning it for the
 * case-folded alias. A format class fills the vector through replaceEntries and writes it out from
 * entries() and keyToWrite; protectKey and recoverKey, also its own, turn single keys into the
 * stored form and back. Operations on entries need the loaded flag, which load and replaceEntries
 * set and nothing clears. Keys stay in the form they were read or set in, and getKey decodes one
 * anew at each call.
 */
#include "platform/keystore/FileKeyStore.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/Intl.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "platform/keystore/KeyStoreError.hpp"

namespace platform::keystore {

namespace {

std::int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The English locale is fixed so that the result does not change with the process's locale: under
// Turkish rules "ALIAS" would lower to a dotless i and miss "alias".
std::string FileKeyStore::foldAlias(std::string_view alias) {
    auto text = intl::fromUtf8(alias);
    text.toLower(icu::Locale::getEnglish());
    return intl::toUtf8(text);
}

// Ignores the password and drops whatever entries were there, so calling it on a filled store
// empties it.
void FileKeyStore::load(const Secret*) {
    entries_.clear();
    loaded_ = true;
}

// Duplicate aliases are not looked for: find answers the first of them, deleteEntry removes them
// all.
void FileKeyStore::replaceEntries(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    loaded_ = true;
}

const std::vector<FileKeyStore::Entry>& FileKeyStore::entries() const {
    requireLoaded();
    return entries_;
}

void FileKeyStore::requireLoaded() const {
    if (!loaded_) throw KeyStoreError("Uninitialized keystore");
}

// The pointer goes into entries_, so it must not be kept across put, deleteEntry or a reload.
const FileKeyStore::Entry* FileKeyStore::find(std::string_view alias) const {
    requireLoaded();
    const std::string folded = foldAlias(alias);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return foldAlias(e.alias) == folded; });
    return it == entries_.end() ? nullptr : &*it;
}

// A replaced entry keeps its place in the order but takes the new spelling: putting "ca" over "CA"
// lists "ca" at the old position.
void FileKeyStore::put(Entry entry) {
    const std::string folded = foldAlias(entry.alias);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return foldAlias(e.alias) == folded; });
    if (it != entries_.end()) {
        *it = std::move(entry);
    } else {
        entries_.push_back(std::move(entry));
    }
}

std::size_t FileKeyStore::size() const { return entries().size(); }

std::vector<std::string> FileKeyStore::aliases() const {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.alias);
    return out;
}

bool FileKeyStore::containsAlias(std::string_view alias) const { return find(alias) != nullptr; }

std::shared_ptr<const X509Certificate> FileKeyStore::getCertificate(std::string_view alias) const {
    const Entry* e = find(alias);
    // A key entry answers with the first of its chain, which can be empty when it came from a
    // file.
    return e && !e->chain.empty() ? e->chain.front() : nullptr;
}

KeyStore::Chain FileKeyStore::getCertificateChain(std::string_view alias) const {
    const Entry* e = find(alias);
    return e && e->isKey ? e->chain : Chain{};
}

bool FileKeyStore::isKeyEntry(std::string_view alias) const {
    const Entry* e = find(alias);
    return e && e->isKey;
}

bool FileKeyStore::isCertificateEntry(std::string_view alias) const {
    const Entry* e = find(alias);
    return e && !e->isKey;
}

std::shared_ptr<const PrivateKey> FileKeyStore::getKey(std::string_view alias, const Secret* password) const {
    const Entry* e = find(alias);
    if (!e || !e->isKey) return nullptr;
    const Secret empty;
    // A key held in clear needs no unlocking, so its password is ignored. recoverKey stays outside
    // the try so that its own error for a wrong password is not replaced by the one below.
    const Secret recovered = e->plainKey ? Secret() : recoverKey(*e, password ? *password : empty);
    try {
        return SoftwarePrivateKey::fromPkcs8(e->plainKey ? e->key.bytes() : recovered.bytes());
    } catch (const Exception&) {
        throw KeyStoreError("The key of " + e->alias + " cannot be read", std::current_exception());
    }
}

void FileKeyStore::setKeyEntry(std::string_view alias, std::shared_ptr<const PrivateKey> key, const Secret* password,
                               const Chain& chain) {
    requireLoaded();
    if (!key) throw std::invalid_argument("No key for " + std::string(alias));
    if (chain.empty() || std::any_of(chain.begin(), chain.end(), [](const auto& c) { return !c; }))
        throw std::invalid_argument("Private key must be accompanied by certificate chain");
    const auto* software = dynamic_cast<const SoftwarePrivateKey*>(key.get());
    if (software == nullptr) throw KeyStoreError("A " + key->algorithm() + " key of another store cannot be exported");
    const Secret pkcs8(software->getEncoded());
    const Secret empty;
    Entry entry;
    entry.alias = storedAlias(alias);
    entry.isKey = true;
    entry.chain = chain;
    // Protected at once under the key's own password, so a later write does not need that
    // password.
    entry.key = Secret(protectKey(pkcs8.bytes(), password ? *password : empty));
    entry.date = nowMillis();
    // Replaces a certificate entry of the same alias too; the reverse is refused by
    // setCertificateEntry.
    put(std::move(entry));
}

std::vector<std::uint8_t> FileKeyStore::keyToWrite(const Entry& entry, const Secret& storePassword) const {
    if (entry.plainKey) return protectKey(entry.key.bytes(), storePassword);
    // Copied as it stands, so the key keeps its own password even when the store is written under
    // a new one.
    return {entry.key.bytes().begin(), entry.key.bytes().end()};
}

void FileKeyStore::setCertificateEntry(std::string_view alias, std::shared_ptr<const X509Certificate> certificate) {
    requireLoaded();
    if (!certificate) throw std::invalid_argument("No certificate for " + std::string(alias));
    if (const Entry* e = find(alias); e && e->isKey)
        throw KeyStoreError("Cannot overwrite own certificate");  // a key entry keeps its chain
    Entry entry;
    entry.alias = storedAlias(alias);
    entry.chain = {std::move(certificate)};
    entry.date = nowMillis();
    put(std::move(entry));
}

void FileKeyStore::setSecretKeyEntry(std::string_view, const SecretKey&, const Secret*) {
    throw KeyStoreError("Secret keys are not kept in " + type() + " key stores");
}

void FileKeyStore::deleteEntry(std::string_view alias) {
    requireLoaded();
    const std::string folded = foldAlias(alias);
    // An alias that is not there is no error; nothing changes.
    std::erase_if(entries_, [&](const Entry& e) { return foldAlias(e.alias) == folded; });
}

}  // namespace platform::keystore
