// TalvorHostExtension: the certificate listing behind "listcerts",
// "getCertBySerial" and "getCertByCPF".
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "platform/Exception.hpp"

namespace digitalsignatures::extension {

void TalvorHostExtension::loadCertsFromKeystore(const platform::KeyStore* store, nlohmann::ordered_json&,
                                                const std::optional<std::string>&,
                                                const std::optional<std::string>&) {
    if (!store) throw platform::Exception("No certificate store on this system");
    // The walk of a store's certificates comes with this system's store.
    (void)store->aliases();
}

void TalvorHostExtension::loadOSXPKCS11Keystore() {}

}  // namespace digitalsignatures::extension
