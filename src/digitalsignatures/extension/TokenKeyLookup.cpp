// TalvorHostExtension: the token way of the key lookup.
#include "digitalsignatures/extension/TalvorHostExtension.hpp"

namespace digitalsignatures::extension {

// No token path is wired in yet: the token way yields no key and the lookup
// goes on to the personal store.
std::shared_ptr<const pkcs11::CertificatePrivateKey> TalvorHostExtension::tryGetPrivateKeyFromWindowsPKCS11Token(
    const platform::X509Certificate&) {
    return nullptr;
}

}  // namespace digitalsignatures::extension
