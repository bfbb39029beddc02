/*
 * Default behaviour for a store whose backend does not override it. The stream and writing
 * operations throw KeyStoreError with the store's type() in the message, so a read-only backend
 * gets its refusals from here. The lookups are built on the virtual aliases(), isKeyEntry() and
 * getCertificate().
 */
#include "platform/keystore/KeyStore.hpp"

#include <algorithm>

#include "platform/X509Certificate.hpp"
#include "platform/keys/SecretKey.hpp"
#include "platform/keystore/KeyStoreError.hpp"

namespace platform {

namespace {

[[noreturn]] void readOnly(const KeyStore& store) {
    throw KeyStoreError("The " + store.type() + " key store cannot be changed");
}

}  // namespace

void KeyStore::loadFrom(std::istream&, const Secret*) {
    throw KeyStoreError("The " + type() + " key store is not read from a stream");
}

void KeyStore::storeTo(std::ostream&, const Secret*) const {
    throw KeyStoreError("The " + type() + " key store is not written to a stream");
}

// The match is exact, letter case included, and costs a full listing per call; a store that folds
// aliases has to override this.
bool KeyStore::containsAlias(std::string_view alias) const {
    const auto all = aliases();
    return std::find(all.begin(), all.end(), alias) != all.end();
}

// Knows no issuers: the result is the key's own certificate alone, or empty when the alias is no
// key entry or has no certificate.
KeyStore::Chain KeyStore::getCertificateChain(std::string_view alias) const {
    if (!isKeyEntry(alias)) return {};
    auto certificate = getCertificate(alias);
    return certificate ? Chain{std::move(certificate)} : Chain{};
}

bool KeyStore::isCertificateEntry(std::string_view alias) const {
    return !isKeyEntry(alias) && getCertificate(alias) != nullptr;
}

std::shared_ptr<const SecretKey> KeyStore::getSecretKey(std::string_view, const Secret*) const { return nullptr; }

void KeyStore::setKeyEntry(std::string_view, std::shared_ptr<const PrivateKey>, const Secret*, const Chain&) {
    readOnly(*this);
}

void KeyStore::setSecretKeyEntry(std::string_view, const SecretKey&, const Secret*) { readOnly(*this); }

void KeyStore::setCertificateEntry(std::string_view, std::shared_ptr<const X509Certificate>) { readOnly(*this); }

void KeyStore::deleteEntry(std::string_view) { readOnly(*this); }

}  // namespace platform
