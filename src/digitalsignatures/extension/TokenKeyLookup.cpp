// TalvorHostExtension: the token way of the key lookup.
#include "digitalsignatures/extension/TalvorHostExtension.hpp"

namespace digitalsignatures::extension {

std::shared_ptr<const pkcs11::CertificatePrivateKey> TalvorHostExtension::tryGetPrivateKeyFromWindowsPKCS11Token(
    const platform::X509Certificate& certificate) {
    return services_.tokens ? services_.tokens(certificate) : nullptr;
}

}  // namespace digitalsignatures::extension
