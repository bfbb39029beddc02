// TalvorHostExtension: the signature that answers "sign".
#include "digitalsignatures/extension/TalvorHostExtension.hpp"

namespace digitalsignatures::extension {

std::string TalvorHostExtension::signHash(const std::string&, const pkcs11::CertificatePrivateKey&, bool,
                                          std::string_view) {
    // Signing comes with this system's store; until then no key reaches here.
    return "ERRO : signing is not available";
}

}  // namespace digitalsignatures::extension
