#include "digitalsignatures/extension/pkcs11/PKCS11PrivateKeyAndProvider.hpp"

#include "platform/Ascii.hpp"
#include "platform/Exception.hpp"
#include "platform/keystore/pkcs11/Pkcs11PrivateKey.hpp"

namespace digitalsignatures::extension::pkcs11 {

std::vector<std::uint8_t> signWithPKCS11(std::span<const std::uint8_t> hash, std::string_view cryptAlg,
                                         const PKCS11PrivateKeyAndProvider& key) {
    const bool wide = platform::ascii::equalsIgnoreCase(cryptAlg, "SHA512WithRSA");
    const auto info = platform::digestInfo(wide ? "SHA-512" : "SHA-256", hash);
    const auto privateKey = key.getPrivateKey();
    if (!privateKey) throw platform::Exception("No private key on the token entry");
    return privateKey->sign("NONEwithRSA", info);
}

}  // namespace digitalsignatures::extension::pkcs11
