// TalvorHostExtension: the token way of the key lookup.
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11TokenKeyLookup.hpp"

namespace digitalsignatures::extension {

std::shared_ptr<const pkcs11::CertificatePrivateKey> TalvorHostExtension::tryGetPrivateKeyFromWindowsPKCS11Token(
    const platform::X509Certificate& certificate) {
    return pkcs11::PKCS11TokenKeyLookup::instance().tryGetPrivateKeyFromWindowsPKCS11Token(certificate);
}

}  // namespace digitalsignatures::extension
