// TalvorHostExtension: the private-key lookup behind "sign".
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "platform/Exception.hpp"

namespace digitalsignatures::extension {

std::shared_ptr<const pkcs11::CertificatePrivateKey> TalvorHostExtension::getPrivateKey(const std::string& serial,
                                                                                        bool, ReasonHolder& reason) {
    reason.set("Serial " + serial + " de certificado inexistente");
    if (!keyStore) throw platform::Exception("No certificate store on this system");
    // The walk of a store's keys comes with this system's store.
    return nullptr;
}

}  // namespace digitalsignatures::extension
