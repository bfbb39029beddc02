#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keystore/KeyStore.hpp"
#include "platform/keystore/PasswordSource.hpp"

namespace platform::keystore {

// What a store type needs beyond its name.
struct StoreSettings {
    // "PKCS11": the token's configuration text (Pkcs11Config); empty, that
    // of the first token provider of the process's Providers.
    std::string pkcs11Config;
    // Asked when a store needs a password beyond the one it is loaded with
    // (a token key's PIN at every use, an NSS database's primary password).
    PasswordSource passwords;
    // "Windows-MY": the NSS database folder; absent, $HOME/.pki/nssdb.
    std::optional<std::filesystem::path> nssDatabase;
};

// A new, unloaded store of a type named as Java names them, in any letter
// case: "Windows-MY" (the NSS personal store here), "PKCS11", "PKCS12",
// "JKS". Throws
// KeyStoreError "<type> not available on this platform" for "Windows-ROOT"
// and "KeychainStore", "JCEKS not supported", and "<type> not found" for a
// name it does not know (and for "PKCS11" without any configuration).
std::unique_ptr<KeyStore> openKeyStore(std::string_view type, StoreSettings settings = {});

}  // namespace platform::keystore
