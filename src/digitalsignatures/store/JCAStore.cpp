/*
 * Adapts a platform key store to the Store interface. Each operation checks its arguments first,
 * takes the name and the key password from the alias, and then calls the platform store inside
 * guarded(), which decides which failures are wrapped. The entry type selects the platform call,
 * and asking for a key of the wrong kind raises std::bad_cast rather than returning nothing. The
 * key store is shared with whoever supplied it or obtains it from toKeyStore(), so changes made on
 * either side are seen by both.
 */
#include "digitalsignatures/store/JCAStore.hpp"

#include <istream>
#include <ostream>
#include <stdexcept>
#include <typeinfo>

#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/Ascii.hpp"
#include "platform/IoError.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/KeyStoreFactory.hpp"

namespace digitalsignatures::store {

namespace {

using util::Assert;

// No password for absent, empty or blank text; otherwise the text as it is.
std::optional<platform::Secret> toSecret(std::optional<std::string_view> password) {
    // A password of three spaces counts as none, while " a " is kept with its spaces.
    if (!password || platform::ascii::isBlank(*password)) return std::nullopt;
    return platform::Secret(*password);
}

// The dynamic cast tells the alias kinds apart at run time; a plain Alias gives a null pointer and
// so no password.
std::optional<platform::Secret> keyPassword(const Alias& alias) {
    const auto* withPassword = dynamic_cast<const PasswordAlias*>(&alias);
    return withPassword ? toSecret(withPassword->getPassword()) : std::nullopt;
}

// The result points into the optional, so callers keep that optional in a local variable until the
// platform call has returned.
const platform::Secret* pointer(const std::optional<platform::Secret>& s) { return s ? &*s : nullptr; }

// Returns a reference into the alias, which must outlive its use.
const std::string& nameOf(const Alias& alias) {
    Assert::notNull(alias.getName(), "alias.name");
    return *alias.getName();
}

// The platform store's own failures become StoreException; stream failures
// and everything else pass unchanged.
template <typename F>
decltype(auto) guarded(F&& f) {
    try {
        return f();
    } catch (const platform::IoError&) {
        // Handlers are tried in order, so this one must stay ahead of the wider one to keep stream
        // failures unwrapped.
        throw;
    } catch (const platform::Exception&) {
        // Keeps the caught failure as the cause. A std::bad_cast thrown inside f matches neither
        // handler and leaves as it is.
        throw StoreException(std::current_exception());
    }
}

// Called inside guarded(), so that callers see a StoreException like any other refusal of the
// platform store.
[[noreturn]] void noPublicKeys(const platform::KeyStore& store) {
    throw platform::KeyStoreError("The " + store.type() + " key store keeps no public keys");
}

}  // namespace

JCAStore::JCAStore(KeyStoreType type) {
    // Catches everything, unlike guarded(): here even a stream failure becomes a StoreException.
    try {
        auto store = platform::keystore::openKeyStore(getType(type));
        // A platform store must be loaded before use; the null password opens it without one.
        store->load(nullptr);
        keyStore_ = std::move(store);
    } catch (...) {
        throw StoreException(std::current_exception());
    }
}

JCAStore::JCAStore(std::shared_ptr<platform::KeyStore> keyStore) : keyStore_(std::move(keyStore)) {
    // Checks the member because the parameter has already been moved from.
    Assert::notNull(keyStore_, "keyStore");
}

bool JCAStore::add(const StoreEntryPtr& entry) {
    Assert::notNull(entry, "entry");
    Assert::notNull(entry->getAlias(), "entry.alias");
    const StoreEntryType type = entry->getType();
    // The value is a variant and not a plain pointer, so a literal null is passed to raise the
    // usual "error.notNull" failure.
    if (!entry->hasValue()) Assert::notNull(nullptr, "entry.value");
    const std::string& name = nameOf(*entry->getAlias());
    const auto password = keyPassword(*entry->getAlias());

    switch (type) {
        case StoreEntryType::CERTIFICATE: {
            const auto& certificate = std::get<CertificatePtr>(entry->getValue());
            guarded([&] { keyStore_->setCertificateEntry(name, certificate); });
            break;
        }
        case StoreEntryType::PRIVATE_KEY: {
            // The chain is not part of StoreEntry, so the concrete entry type is needed to reach
            // it.
            const auto* keyEntry = dynamic_cast<const PrivateKeyEntry*>(entry.get());
            if (keyEntry == nullptr) throw std::bad_cast();
            // A missing chain is passed on as an empty one, leaving the platform store to accept
            // or refuse it.
            const auto chain = keyEntry->getChain().value_or(CertificateChain{});
            guarded([&] { keyStore_->setKeyEntry(name, keyEntry->getValue(), pointer(password), chain); });
            break;
        }
        case StoreEntryType::PUBLIC_KEY:
            // A mismatched value is reported as such before the general refusal of public keys.
            if (!std::holds_alternative<PublicKeyPtr>(entry->getValue())) throw std::bad_cast();
            guarded([&] { noPublicKeys(*keyStore_); });
            break;
        case StoreEntryType::SECRET_KEY: {
            const auto* key = std::get_if<SecretKeyPtr>(&entry->getValue());
            if (key == nullptr) throw std::bad_cast();
            // The first dereference reaches the shared pointer in the variant, the second the key;
            // hasValue() above has ruled out a null one.
            guarded([&] { keyStore_->setSecretKeyEntry(name, **key, pointer(password)); });
            break;
        }
    }
    return true;
}

std::vector<AliasPtr> JCAStore::aliases() const {
    const auto names = guarded([&] { return keyStore_->aliases(); });
    std::vector<AliasPtr> out;
    out.reserve(names.size());
    // These aliases carry names only. To read a protected key, the caller must pass get() a
    // PasswordAlias of its own.
    for (const auto& name : names) out.push_back(std::make_shared<Alias>(name));
    return out;
}

StoreEntryPtr JCAStore::get(const AliasPtr& alias, StoreEntryType type) const {
    Assert::notNull(alias, "alias");
    const std::string& name = nameOf(*alias);
    const auto password = keyPassword(*alias);

    // The explicit return type is needed because the branches return nullptr and several different
    // entry pointers.
    return guarded([&]() -> StoreEntryPtr {
        switch (type) {
            case StoreEntryType::CERTIFICATE: {
                auto certificate = keyStore_->getCertificate(name);
                if (!certificate) return nullptr;
                return std::make_shared<CertificateEntry>(alias, std::move(certificate));
            }
            case StoreEntryType::PRIVATE_KEY: {
                auto key = keyStore_->getKey(name, pointer(password));
                // With a secret key under "k", asking for a private key throws std::bad_cast; with
                // nothing under "k" the result is null.
                if (!key) {
                    // What stands there is not a private key.
                    if (keyStore_->getSecretKey(name, pointer(password))) throw std::bad_cast();
                    return nullptr;
                }
                auto chain = keyStore_->getCertificateChain(name);
                std::optional<CertificateChain> held;
                // An empty chain is returned as an absent one, so callers have a single form of
                // "no chain" to test.
                if (!chain.empty()) held = std::move(chain);
                return std::make_shared<PrivateKeyEntry>(alias, std::move(key), std::move(held));
            }
            case StoreEntryType::PUBLIC_KEY:
                // The platform stores hold private and secret keys only.
                if (keyStore_->isKeyEntry(name)) throw std::bad_cast();
                return nullptr;
            case StoreEntryType::SECRET_KEY: {
                auto key = keyStore_->getSecretKey(name, pointer(password));
                if (!key) {
                    // The mirror of the private key case: a key entry that yields no secret key is
                    // of another kind.
                    if (keyStore_->isKeyEntry(name)) throw std::bad_cast();
                    return nullptr;
                }
                return std::make_shared<SecretKeyEntry>(alias, std::move(key));
            }
        }
        // Reached only when the type matches none of the cases.
        return nullptr;
    });
}

void JCAStore::read(std::istream* in, std::optional<std::string_view> password) {
    // Kept outside the lambda so that the pointer handed to the platform store stays valid
    // throughout the call.
    const auto secret = toSecret(password);
    guarded([&] {
        if (in == nullptr) {
            keyStore_->load(pointer(secret));
        } else {
            keyStore_->loadFrom(*in, pointer(secret));
        }
    });
}

bool JCAStore::remove(const AliasPtr& alias) {
    Assert::notNull(alias, "alias");
    const std::string& name = nameOf(*alias);
    // The result is true whenever this call does not throw; whether the name was there is not
    // reported.
    guarded([&] { keyStore_->deleteEntry(name); });
    return true;
}

std::shared_ptr<platform::KeyStore> JCAStore::toKeyStore() { return keyStore_; }

void JCAStore::write(std::ostream* out, std::optional<std::string_view> password) const {
    // Tested before any work, because storeTo() takes a reference and a null pointer must not be
    // dereferenced.
    if (out == nullptr) throw std::invalid_argument("No stream to write the key store to");
    const auto secret = toSecret(password);
    guarded([&] { keyStore_->storeTo(*out, pointer(secret)); });
}

}  // namespace digitalsignatures::store
