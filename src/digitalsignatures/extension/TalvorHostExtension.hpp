#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "digitalsignatures/extension/PasswordCallback.hpp"
#include "digitalsignatures/extension/ReasonHolder.hpp"
#include "digitalsignatures/extension/pkcs11/CertificatePrivateKey.hpp"
#include "platform/SignatureScheme.hpp"
#include "platform/keystore/KeyStore.hpp"

namespace platform {
class X509Certificate;
}
namespace digitalsignatures::cert::ext::icpbrasil {
class CertificadoICPBrasil;
}

namespace digitalsignatures::extension {

class CacheManager;

// The host object, one per process: the personal certificate store opened at
// start-up and the platform flags. The entry point, the dispatcher and the
// listing, key-lookup and signing operations work on it.
class TalvorHostExtension {
public:
    static constexpr std::string_view KEY_STORE_TYPE_WINDOWS = "Windows-MY";
    static constexpr std::string_view KEY_STORE_TYPE_MAC = "KeychainStore";
    static constexpr std::string_view SIGN_ALG_SHA256 = "SHA256WithRSA";
    static constexpr std::string_view SIGN_ALG_SHA512 = "SHA512WithRSA";
    // A request's "cryptAlg": SHA512_RSA when it names SIGN_ALG_SHA512 in any
    // letter case, SHA256_RSA otherwise (also when absent).
    static platform::SignatureScheme parseCryptAlg(const std::optional<std::string>& cryptAlg);
    // SIGN_ALG_SHA256 or SIGN_ALG_SHA512, as the log names them.
    static std::string_view cryptAlgName(platform::SignatureScheme cryptAlg);
    // What "version" answers; the embedded build information says the same.
    static constexpr std::string_view VERSION = "1.3.5";

    // Opens the store of a type ("Windows-MY", "KeychainStore", ...), unloaded.
    using StoreOpener = std::function<std::unique_ptr<platform::KeyStore>(std::string_view type)>;
    // The token way for one certificate (module discovery, PIN-less probe,
    // PIN dialog, the key store on the one slot found): a key, or nullptr.
    // Never fails.
    using TokenLookup = std::function<std::shared_ptr<const pkcs11::CertificatePrivateKey>(
        const platform::X509Certificate& certificate)>;

    // What the host works with beyond its store. main() wires the process's
    // (the one CacheManager, the token lookup behind the PIN dialog, the
    // dialog for the personal store's primary password); tests pass their
    // own. An empty `tokens` has no token way; no `passwords`, no asking.
    struct Services {
        CacheManager& caches;
        TokenLookup tokens;
        CallbackHandler* passwords = nullptr;
    };

    // Registers the crypto providers, detects the system and opens its store.
    // A store that cannot be opened or loaded is logged and raised as
    // platform::Exception "Failed to initialize keystore" (cause: the failure).
    explicit TalvorHostExtension(Services services);
    // The same with the system's name and the store factory given: the seam
    // for tests and for each system's store backend.
    TalvorHostExtension(Services services, std::string osName, StoreOpener openStore);
    virtual ~TalvorHostExtension() = default;
    TalvorHostExtension(const TalvorHostExtension&) = delete;
    TalvorHostExtension& operator=(const TalvorHostExtension&) = delete;

    // The process: start-up, the lock decision, the message loop. Returns the
    // exit status.
    static int main(int argc, const char* const* argv);

    // Logs the embedded build information.
    static void printVersionInfo();

    // The one dispatcher: one request text in, one reply text out, under the
    // process-wide dispatch lock. Failures it does not turn into a reply
    // leave it (the loop then ends; a forwarded request gets an error reply).
    static std::string process(TalvorHostExtension& host, const std::string& message);

    // The key for the certificate with `serial`, or nullptr with the reason
    // in `reason`.
    virtual std::shared_ptr<const pkcs11::CertificatePrivateKey> getPrivateKey(const std::string& serial,
                                                                               bool isHardToken,
                                                                               ReasonHolder& reason);
    // Opens no token store; kept for the macOS hardware request.
    virtual void loadOSXPKCS11Keystore();
    // The signature of `contentBase64` as text, or "ERRO : " + the failure's
    // message; never throws. cryptAlg is SHA256_RSA or SHA512_RSA.
    virtual std::string signHash(const std::string& contentBase64, const pkcs11::CertificatePrivateKey& entry,
                                 bool onlyEncrypt, platform::SignatureScheme cryptAlg);

    // Appends one certificate object per matching certificate of `store` to
    // `certificates`. Throws platform::KeyStoreError when the store cannot
    // be walked, and platform::Exception when there is no store.
    static void loadCertsFromKeystore(const platform::KeyStore* store, nlohmann::ordered_json& certificates,
                                      const std::optional<std::string>& serial,
                                      const std::optional<std::string>& cpf);

    // The comparable text of a serial number as a user or the store writes
    // it: hexadecimal ("0x1A2B", "0:1a:2b", anything with A-F) becomes
    // decimal, decimal digits stay as they are. Never fails.
    static std::string normalizeSerial(const std::optional<std::string>& serial);
    // Whether the certificate's first ICP-Brasil policy says its key lives on
    // hardware (A3, A4). Never fails: anything unreadable counts as software.
    static bool isHardwareCertificate(const platform::X509Certificate& certificate);

    bool isMac = false;
    bool isWindows = false;
    // Linux follows the Windows rows wherever the behaviour splits by system.
    bool isLinux = false;
    bool isHardToken = false;
    std::unique_ptr<platform::KeyStore> keyStore;
    std::unique_ptr<platform::KeyStore> osxKeyStore;  // nothing opens it

    CacheManager& caches() const noexcept { return services_.caches; }

private:
    // The token way through the services; absent when it yields no key.
    std::shared_ptr<const pkcs11::CertificatePrivateKey> tryGetPrivateKeyFromWindowsPKCS11Token(
        const platform::X509Certificate& certificate);
    void openPersonalStore(const std::string& osName, const StoreOpener& openStore);

    static void putCertInArray(nlohmann::ordered_json& certificates, const std::string& alias,
                               const platform::X509Certificate& certificate,
                               const cert::ext::icpbrasil::CertificadoICPBrasil& view);
    std::shared_ptr<const pkcs11::CertificatePrivateKey> getPrivateKeyFromCAPI(const std::string& alias);
    std::shared_ptr<const pkcs11::CertificatePrivateKey> getPrivateKeyFromPKCS11(
        const platform::X509Certificate& certificate);

    Services services_;
};

}  // namespace digitalsignatures::extension
