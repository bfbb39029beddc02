/*
 * Signs an already computed hash with a token key: the DigestInfo is built in software and only
 * the RSA operation is left to the key.
 */
#include "digitalsignatures/extension/pkcs11/PKCS11PrivateKeyAndProvider.hpp"

#include "platform/DigestAlgorithm.hpp"
#include "platform/Exception.hpp"

namespace digitalsignatures::extension::pkcs11 {

std::vector<std::uint8_t> signWithPKCS11(std::span<const std::uint8_t> hash, platform::SignatureScheme cryptAlg,
                                         const PKCS11PrivateKeyAndProvider& key) {
    using platform::DigestAlgorithm;
    const bool wide = cryptAlg == platform::SignatureScheme::SHA512_RSA;
    const auto info = platform::digestInfo(wide ? DigestAlgorithm::SHA512 : DigestAlgorithm::SHA256, hash);
    const auto privateKey = key.getPrivateKey();
    if (!privateKey) throw platform::Exception("No private key on the token entry");
    // The DigestInfo already names its digest, so NONE_RSA is asked for; a hashing scheme would
    // digest it again.
    return privateKey->sign(platform::SignatureScheme::NONE_RSA, info);
}

}  // namespace digitalsignatures::extension::pkcs11
