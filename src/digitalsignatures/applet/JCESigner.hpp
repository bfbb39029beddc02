#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "digitalsignatures/applet/Signer.hpp"
#include "platform/Secret.hpp"
#include "platform/keystore/KeyStore.hpp"

namespace digitalsignatures::sign::impl {
class BouncyCastlePKCS7Signer;
}

namespace digitalsignatures::applet {

// The signer over software keys in a platform key store (a PKCS#12 or JKS
// file, the personal store "Windows-MY"). It signs nothing itself: the key
// and chain go to the CAdES signer.
//
// Failures: setProperties without the store type or provider name is a
// platform::Exception; a store type this platform does not offer is
// store::StoreException; loading (a wrong password, a damaged file) fails
// with the store's platform::KeyStoreError, an unreadable file with
// platform::IoError; signing as the CAdES signer fails (SignerException).
// Key and signing operations on a signer that is not initialised fail with
// platform::KeyStoreError. One caller at a time.
class JCESigner : public Signer {
public:
    static constexpr std::string_view PROPERTY_PREFIX = "br.com.kesto.digitalsignatures.applet.";
    static constexpr std::string_view KEY_STORE_TYPE = "br.com.kesto.digitalsignatures.applet.keyStoreType";
    // The provider that makes the signatures ("BC", or a token's); it does
    // not choose the store.
    static constexpr std::string_view JCE_PROVIDER_TYPE = "br.com.kesto.digitalsignatures.applet.keyProviderType";
    static constexpr std::string_view KEY_STORE_FILE_PATH = "br.com.kesto.digitalsignatures.applet.keyStoreFilePath";
    static constexpr std::string_view KEY_STORE_PASSWORD_NEEDED =
        "br.com.kesto.digitalsignatures.applet.keyStorePasswordNeeded";
    static constexpr std::string_view KEY_ACCESS_NEEDED = "br.com.kesto.digitalsignatures.applet.keyAcessNeeded";
    static constexpr std::string_view USE_SAME_PASSWORD_FOR_KEYS =
        "br.com.kesto.digitalsignatures.applet.useSamePasswordForKeys";

    // System settings: the host (and port) of the public time-stamp service
    // of timestampPKCS7, which has no default; the key password of keychain
    // stores.
    static constexpr std::string_view PUBLIC_TSA_HOST_PROPERTY = "talvor-public-tsa-host";
    static constexpr std::string_view PUBLIC_TSA_PATH = "/TSS/HttpTspServer";
    static constexpr std::string_view KEYCHAIN_PASSWORD_PROPERTY = "talvor-keychain-key-password";
    static constexpr std::string_view DEFAULT_KEYCHAIN_PASSWORD = "TALVR";

    // What the packages' parameters carry besides the keys (never written
    // into a package).
    static constexpr std::string_view NAME = "Talvor";
    static constexpr std::string_view CONTACT_INFO = "Talvor Assinaturas";
    static constexpr std::string_view LOCATION = "Sao Paulo";
    static constexpr std::string_view REASON = "CMS Signtures";

    JCESigner() = default;

    Bytes cosignAndGenerateCMSPackage(std::span<const std::uint8_t> cms, std::span<const std::uint8_t> data,
                                      std::string_view alias, Password password, bool useTimestamp,
                                      bool useTimestampForADRB) const override;
    KeyCertificates getAllKeyCertificates() const override;
    // The key password: the one given, else the store's when keys share it,
    // else for a keychain store its setting, else none. A secret key under
    // the alias is std::bad_cast.
    std::shared_ptr<const platform::PrivateKey> getAssociatedPrivateKey(std::string_view alias,
                                                                        Password password) const override;
    platform::X509CertificatePtr getCertificate(std::string_view alias) const override;
    const std::optional<std::string>& getCryptAlg() const { return cryptAlg_; }
    // A new store of the configured type, loaded from the configured file
    // (or without one) with the password. Replaces the store loaded before;
    // a failure leaves none.
    void initialize(Password password) override;
    bool isInitialized() const override { return keyStore_ != nullptr; }
    bool isKeyAccessNeeded() const override { return keyAccessNeeded_; }
    bool isKeyStorePasswordNeeded() const override { return keyStorePasswordNeeded_; }
    // "SHA256WITHRSA" (any letter case) signs with SHA-256, anything else
    // with SHA-1.
    void setCryptAlg(std::optional<std::string> cryptAlg) { cryptAlg_ = std::move(cryptAlg); }
    void setProperties(const platform::PropertiesTable& properties) override;
    Bytes signAndGenerateCMSPackage(std::span<const std::uint8_t> data, std::string_view alias, Password password,
                                    bool useTimestamp, bool useTimestampForADRB) const override;
    // Always platform::UnsupportedOperationError.
    Bytes signPlainTextEmailSHA1(std::span<const std::uint8_t> text, std::string_view alias,
                                 Password password) const override;
    // Over HTTP to the public service of the host setting, path
    // "/TSS/HttpTspServer"; without the setting a SignerException.
    Bytes timestampPKCS7(std::span<const std::uint8_t> cms, const platform::BigInteger& serialNumber) const override;

protected:
    // The three password flags, from their defaults.
    virtual void parseCommomprops(const platform::PropertiesTable& properties);

    void configureStore(std::string keyStoreType, std::string providerType) {
        keyStoreType_ = std::move(keyStoreType);
        providerType_ = std::move(providerType);
    }
    const std::optional<std::string>& providerType() const { return providerType_; }
    // Forgets the store and its password: not initialised.
    void reset() noexcept;
    // Loads the new store (from `file` when given) and keeps it.
    void install(std::unique_ptr<platform::KeyStore> store, Password password,
                 const std::optional<std::string>& file = std::nullopt);

private:
    const platform::KeyStore& store() const;
    sign::impl::BouncyCastlePKCS7Signer cadesSigner(std::string_view alias, Password password, bool useTimestamp,
                                                    bool useTimestampForADRB) const;

    std::shared_ptr<platform::KeyStore> keyStore_;
    std::optional<std::string> keyStoreType_;
    std::optional<std::string> providerType_;
    std::optional<platform::Secret> keyStorePassword_;
    std::optional<std::string> filePathToKeyStore_;
    bool keyStorePasswordNeeded_ = true;
    bool keyAccessNeeded_ = true;
    bool useSamePasswordForKeys_ = false;
    std::optional<std::string> cryptAlg_;
};

}  // namespace digitalsignatures::applet
