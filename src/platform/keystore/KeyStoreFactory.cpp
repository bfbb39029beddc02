#include "platform/keystore/KeyStoreFactory.hpp"

#include "platform/Ascii.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/nss/NssKeyStore.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"

namespace platform::keystore {

std::unique_ptr<KeyStore> openKeyStore(std::string_view type, StoreSettings settings) {
    using ascii::equalsIgnoreCase;
    if (equalsIgnoreCase(type, "Windows-MY"))
        return std::make_unique<NssKeyStore>(std::move(settings.nssDatabase), std::move(settings.passwords));
    if (equalsIgnoreCase(type, "PKCS11"))
        return std::make_unique<Pkcs11KeyStore>(settings.pkcs11Config, std::nullopt, std::move(settings.passwords));
    if (equalsIgnoreCase(type, "Windows-ROOT") || equalsIgnoreCase(type, "KeychainStore"))
        throw KeyStoreError(std::string(type) + " not available on this platform");
    if (equalsIgnoreCase(type, "JCEKS")) throw KeyStoreError(std::string(type) + " not supported");
    throw KeyStoreError(std::string(type) + " not found");
}

}  // namespace platform::keystore
