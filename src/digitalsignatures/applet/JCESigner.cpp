/*
 * Signs data with a key from a key store and time-stamps CMS packages. setProperties() has to
 * supply the store type before initialize() opens and loads the store; the lookups and both
 * signing calls then share that one store, and throw KeyStoreError while none is loaded. Each
 * signing call gathers key, chain and signature attributes in cadesSigner() and hands them to a
 * signer built for that call. timestampPKCS7() needs no store, only the system property that names
 * the service's host.
 */
#include "digitalsignatures/applet/JCESigner.hpp"

#include <fstream>
#include <typeinfo>

#include "digitalsignatures/Alias.hpp"
#include "digitalsignatures/cert/PrivateKeyHolder.hpp"
#include "digitalsignatures/sign/PKCS7SignatureParameters.hpp"
#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/timestamp/impl/URLTimeStampClient.hpp"
#include "platform/Ascii.hpp"
#include "platform/IoError.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/UnsupportedOperationError.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/KeyStoreFactory.hpp"

namespace digitalsignatures::applet {

namespace {

using platform::ascii::equalsIgnoreCase;

// An absent value matches neither word, and this gives the flags in parseCommomprops() their
// defaults.
bool isOneOf(const std::optional<std::string>& value, std::string_view a, std::string_view b) {
    return value && (equalsIgnoreCase(*value, a) || equalsIgnoreCase(*value, b));
}

std::optional<platform::Secret> secretOf(Signer::Password password) {
    if (!password) return std::nullopt;
    return platform::Secret(*password);
}

// The result is borrowed from the optional and must not outlive it; null stands for no password.
const platform::Secret* pointer(const std::optional<platform::Secret>& s) { return s ? &*s : nullptr; }

// The service's address: the setting is a host with an optional port, so
// that the path stays the service's.
std::string publicTsaUrl() {
    const auto host = platform::SystemProperties::get(JCESigner::PUBLIC_TSA_HOST_PROPERTY);
    if (!host || platform::ascii::isBlank(*host))
        throw sign::SignerException("No public time-stamp service is set (" +
                                    std::string(JCESigner::PUBLIC_TSA_HOST_PROPERTY) + ")");
    // A colon is let through for the port, so "host:8080" passes and "host/x" is refused. Each
    // listed character could change which host or path the joined address means.
    for (const char c : *host) {
        if (platform::ascii::isBlank(c) || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@')
            throw sign::SignerException("Not a host name for the public time-stamp service: " + *host);
    }
    return "http://" + *host + std::string(JCESigner::PUBLIC_TSA_PATH);
}

}  // namespace

void JCESigner::setProperties(const platform::PropertiesTable& properties) {
    // Both fields are assigned before the check, so a call that throws has already replaced them,
    // while the file path and the flags keep their earlier values.
    keyStoreType_ = properties.getProperty(KEY_STORE_TYPE);
    providerType_ = properties.getProperty(JCE_PROVIDER_TYPE);
    if (!keyStoreType_ || !providerType_)
        throw platform::Exception(std::string(KEY_STORE_TYPE) + " and " + std::string(JCE_PROVIDER_TYPE) +
                                  " have to be provided.");
    // The path may be absent: install() then loads the store without a stream.
    filePathToKeyStore_ = properties.getProperty(KEY_STORE_FILE_PATH);
    parseCommomprops(properties);
}

void JCESigner::parseCommomprops(const platform::PropertiesTable& properties) {
    // The first two flags are on unless switched off, the last is off unless switched on. An
    // unknown word such as "maybe" therefore gives true, true and false, the same as no setting at
    // all.
    keyStorePasswordNeeded_ = !isOneOf(properties.getProperty(KEY_STORE_PASSWORD_NEEDED), "no", "false");
    keyAccessNeeded_ = !isOneOf(properties.getProperty(KEY_ACCESS_NEEDED), "no", "false");
    useSamePasswordForKeys_ = isOneOf(properties.getProperty(USE_SAME_PASSWORD_FOR_KEYS), "yes", "true");
}

// The password goes together with the store it opened, so getAssociatedPrivateKey() cannot try it
// on the keys of a later store.
void JCESigner::reset() noexcept {
    keyStore_.reset();
    keyStorePassword_.reset();
}

void JCESigner::install(std::unique_ptr<platform::KeyStore> store, Password password,
                        const std::optional<std::string>& file) {
    auto secret = secretOf(password);
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) throw platform::IoError("Cannot open the key store file " + *file);
        try {
            store->loadFrom(in, pointer(secret));
        } catch (const std::ios_base::failure&) {
            // What opens but cannot be read (a folder) is an unreadable file.
            throw platform::IoError("Cannot read the key store file " + *file);
        }
    } else {
        store->load(pointer(secret));
    }
    // Reached only once loading has succeeded, so a store that failed to load is not installed.
    // The password is kept because useSamePasswordForKeys_ may need it for the keys later.
    keyStore_ = std::move(store);
    keyStorePassword_ = std::move(secret);
}

void JCESigner::initialize(Password password) {
    // The old store is dropped first, so a failure below leaves no store loaded rather than the
    // previous one still in use.
    reset();
    if (!keyStoreType_) throw store::StoreException("No key-store type is set");
    std::unique_ptr<platform::KeyStore> opened;
    try {
        // Only a failure to open the type becomes a StoreException here; errors from install(),
        // such as IoError for the file, reach the caller as they are.
        opened = platform::keystore::openKeyStore(*keyStoreType_);
    } catch (const platform::KeyStoreError&) {
        // A type this platform does not offer (the keychain) or does not know.
        throw store::StoreException(std::current_exception());
    }
    install(std::move(opened), password, filePathToKeyStore_);
}

const platform::KeyStore& JCESigner::store() const {
    if (!keyStore_) throw platform::KeyStoreError("Key store not loaded");
    return *keyStore_;
}

JCESigner::KeyCertificates JCESigner::getAllKeyCertificates() const {
    const auto& keys = store();
    KeyCertificates out;
    // Entries that are not key entries, such as a lone certificate, are left out.
    for (const auto& alias : keys.aliases())
        if (keys.isKeyEntry(alias)) out.emplace(alias, keys.getCertificate(alias));
    return out;
}

platform::X509CertificatePtr JCESigner::getCertificate(std::string_view alias) const {
    return store().getCertificate(alias);
}

std::shared_ptr<const platform::PrivateKey> JCESigner::getAssociatedPrivateKey(std::string_view alias,
                                                                               Password password) const {
    // The key password is the caller's if given, else the store's own if so configured, else the
    // keychain's for that store type, else null. The first match decides: with
    // useSamePasswordForKeys_ set and a store loaded without a password, null is used and the
    // keychain setting is not consulted.
    const auto& keys = store();
    // Declared outside the branches because keyPassword may point into it until the key has been
    // read.
    std::optional<platform::Secret> own;
    const platform::Secret* keyPassword = nullptr;
    if (password) {
        own.emplace(*password);
        keyPassword = &*own;
    } else if (useSamePasswordForKeys_) {
        keyPassword = pointer(keyStorePassword_);
    } else if (keyStoreType_ && equalsIgnoreCase(*keyStoreType_, "KeychainStore")) {
        own.emplace(platform::SystemProperties::get(KEYCHAIN_PASSWORD_PROPERTY, DEFAULT_KEYCHAIN_PASSWORD));
        keyPassword = &*own;
    }
    auto key = keys.getKey(alias, keyPassword);
    // With no private key found, a secret key under the same alias means the entry is of the wrong
    // kind and throws; otherwise the null goes back to the caller.
    if (!key && keys.getSecretKey(alias, keyPassword)) throw std::bad_cast();
    return key;
}

sign::impl::BouncyCastlePKCS7Signer JCESigner::cadesSigner(std::string_view alias, Password password,
                                                           bool useTimestamp, bool useTimestampForADRB) const {
    auto key = getAssociatedPrivateKey(alias, password);
    auto chain = store().getCertificateChain(alias);
    // A missing key fails in the holder's store as a missing entry value.
    auto parameters = std::make_shared<sign::PKCS7SignatureParameters>(
        cert::PrivateKeyHolder(std::move(key), std::move(chain), std::string(alias)));
    parameters->setName(std::string(NAME));
    parameters->setContactInfo(std::string(CONTACT_INFO));
    parameters->setLocation(std::string(LOCATION));
    parameters->setReason(std::string(REASON));
    parameters->setCryptAlg(cryptAlg_);
    parameters->setUseTimestamp(useTimestamp);
    parameters->setUseTimestampForADRB(useTimestampForADRB);
    // setProperties() demands that the provider type be present but not that it have text, so an
    // empty one can get this far and is then not passed on.
    if (providerType_ && !providerType_->empty()) parameters->setProviderName(providerType_);
    return sign::impl::BouncyCastlePKCS7Signer(std::move(parameters));
}

Signer::Bytes JCESigner::signAndGenerateCMSPackage(std::span<const std::uint8_t> data, std::string_view alias,
                                                   Password password, bool useTimestamp,
                                                   bool useTimestampForADRB) const {
    return cadesSigner(alias, password, useTimestamp, useTimestampForADRB).sign(data);
}

Signer::Bytes JCESigner::cosignAndGenerateCMSPackage(std::span<const std::uint8_t> cms,
                                                     std::span<const std::uint8_t> data, std::string_view alias,
                                                     Password password, bool useTimestamp,
                                                     bool useTimestampForADRB) const {
    const auto signer = cadesSigner(alias, password, useTimestamp, useTimestampForADRB);
    // The alias serves twice: it has already picked the key and chain, and here it also names the
    // signer. Alias refuses a blank name with AssertionFailedException.
    return signer.cosign(cms, data, std::make_shared<Alias>(alias));
}

Signer::Bytes JCESigner::timestampPKCS7(std::span<const std::uint8_t> cms,
                                        const platform::BigInteger& serialNumber) const {
    // No key holder is set, since this path uses just the time-stamp client.
    auto parameters = std::make_shared<sign::PKCS7SignatureParameters>();
    try {
        parameters->setTimeStampClient(std::make_shared<timestamp::impl::URLTimeStampClient>(
            publicTsaUrl(), std::string(timestamp::impl::URLTimeStampProcessor::CONTENT_TRANSFER_ENCODING_BINARY)));
    } catch (const sign::SignerException&) {
        // Passed on unchanged, so that the message from publicTsaUrl() about a missing or
        // malformed host is not buried as the cause of a second SignerException by the next
        // handler.
        throw;
    } catch (const platform::Exception&) {
        throw sign::SignerException(std::current_exception());
    }
    // This stands outside the try block, so failures while stamping keep their own type; only
    // those from setting up the client are wrapped.
    return sign::impl::BouncyCastlePKCS7Signer(std::move(parameters)).timestampPKCS7(cms, serialNumber);
}

Signer::Bytes JCESigner::signPlainTextEmailSHA1(std::span<const std::uint8_t>, std::string_view, Password) const {
    throw platform::UnsupportedOperationError();
}

}  // namespace digitalsignatures::applet
