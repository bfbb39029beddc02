#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "digitalsignatures/extension/PasswordCallback.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11DllScanner.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11KeyStoreAndProvider.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11PrivateKeyAndProvider.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11SlotProbe.hpp"
#include "platform/Secret.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::extension {
class CacheManager;
}

namespace digitalsignatures::extension::pkcs11 {

// Where PKCS#11 modules are looked for, in this order: the absolute paths of
// PKCS11_DLL_PATH, the modules registered with p11-kit, the folder scan.
struct ModuleSources {
    // p11-kit's configuration folders; a later folder's file of the same name wins.
    std::vector<std::filesystem::path> p11kitConfigDirs;
    // Where p11-kit looks up a module given without a folder.
    std::filesystem::path p11kitModuleDir;
    std::vector<std::string> scanRoots;

    // The machine's: p11-kit's package, system and user folders, the system folders.
    static ModuleSources system();
};

// The key of a certificate kept on a token, found in two phases: without a
// PIN, the module and slot that hold the certificate; then, after the PIN
// dialog, a key store on that one slot and the key whose certificate has the
// wanted public key. Every step goes to the host log; nothing fails towards
// the caller. The PIN comes from `pinHandler`; found modules go to the
// module-path cache of `caches`. The PIN handler also answers the keys it
// finds that want their PIN at every signature, so it must outlive them.
class PKCS11TokenKeyLookup {
public:
    static constexpr const char* PIN_PROMPT = "Digite o PIN do certificado selecionado:";
    static constexpr const char* EXTRA_CONFIG = "config/pkcs11_extras.cfg";

    PKCS11TokenKeyLookup(CallbackHandler& pinHandler, CacheManager& caches,
                         ModuleSources sources = ModuleSources::system(),
                         std::filesystem::path extraConfig = EXTRA_CONFIG);

    // Absent when no token holds the certificate, the PIN was not given or
    // not accepted, or the token has no key for it.
    std::shared_ptr<const PKCS11PrivateKeyAndProvider> tryGetPrivateKeyFromWindowsPKCS11Token(
        const platform::X509Certificate& certificate) noexcept;

    // The module paths, distinct, in the order of ModuleSources. Never fails
    // but for a worker pool that cannot start.
    std::vector<std::string> detectWindowsPKCS11Libraries() const;
    // The module-path cache's copy, filled by detectWindowsPKCS11Libraries()
    // while it is empty (a search that finds nothing leaves it empty).
    std::set<std::string> retrieveWindowsPKCS11Libraries() const;
    std::optional<platform::Secret> requestPIN() noexcept;
    // The non-blank lines of the extra configuration file, each followed by a
    // line feed; empty when there is none.
    std::string loadPKCS11ExtraConfig() const noexcept;
    std::shared_ptr<PKCS11KeyStoreAndProvider> loadPKCS11KeystoreForSlot(const std::string& modulePath,
                                                                         const SlotProbeResult& slot,
                                                                         const platform::Secret& pin,
                                                                         const std::string& extraConfig) noexcept;
    std::shared_ptr<const PKCS11PrivateKeyAndProvider> extractPrivateKeyFromPKCS11(
        const PKCS11KeyStoreAndProvider& store, const platform::X509Certificate& certificate,
        const platform::Secret& pin) noexcept;

    // The key store's configuration text for one slot.
    static std::string configurationText(const std::string& modulePath, std::size_t position,
                                         const std::string& extraConfig);

private:
    std::vector<std::string> p11kitModules() const;

    CallbackHandler& pinHandler_;
    CacheManager& caches_;
    ModuleSources sources_;
    std::filesystem::path extraConfig_;
};

}  // namespace digitalsignatures::extension::pkcs11
