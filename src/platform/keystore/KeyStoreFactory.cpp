/*
 * Turns a store type name into a new store object by trying the known names in turn, handing over
 * the settings that type needs, and throws KeyStoreError for a name that matches none.
 */
#include "platform/keystore/KeyStoreFactory.hpp"

#include "platform/Ascii.hpp"
#include "platform/Providers.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/jks/JksKeyStore.hpp"
#include "platform/keystore/nss/NssKeyStore.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"

namespace platform::keystore {

std::unique_ptr<KeyStore> openKeyStore(std::string_view type, StoreSettings settings) {
    using ascii::equalsIgnoreCase;
    if (equalsIgnoreCase(type, "Windows-MY"))
        return std::make_unique<NssKeyStore>(std::move(settings.nssDatabase), std::move(settings.passwords));
    if (equalsIgnoreCase(type, "PKCS12")) return std::make_unique<Pkcs12KeyStore>();
    if (equalsIgnoreCase(type, "JKS")) return std::make_unique<JksKeyStore>();
    if (equalsIgnoreCase(type, "PKCS11")) {
        // The caller's own configuration wins; the registered provider is looked up only when that
        // text is empty, and having neither ends in the same "not found" as an unknown name.
        std::string configuration = std::move(settings.pkcs11Config);
        if (configuration.empty()) {
            const auto provider = Providers::firstPkcs11();
            if (!provider) throw KeyStoreError(std::string(type) + " not found");
            configuration = provider->configuration;
        }
        return std::make_unique<Pkcs11KeyStore>(configuration, std::nullopt, std::move(settings.passwords));
    }
    // These names are recognised only to give a more telling message than the final "not found",
    // so they must be tested before it.
    if (equalsIgnoreCase(type, "Windows-ROOT") || equalsIgnoreCase(type, "KeychainStore"))
        throw KeyStoreError(std::string(type) + " not available on this platform");
    if (equalsIgnoreCase(type, "JCEKS")) throw KeyStoreError(std::string(type) + " not supported");
    throw KeyStoreError(std::string(type) + " not found");
}

}  // namespace platform::keystore
