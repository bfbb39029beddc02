/*
 * Checks to run before signing: that the scheme fits the key's algorithm, and that input signed
 * without hashing has a length its algorithm accepts.
 */
#include "platform/keystore/PrivateKey.hpp"

#include "platform/Exception.hpp"

namespace platform {

void requireKeyAlgorithm(SignatureScheme scheme, std::string_view keyAlgorithm) {
    if (keyAlgorithmOf(scheme) != keyAlgorithm)
        throw Exception(std::string(algorithmName(scheme)) + " Signature not available for a " +
                        std::string(keyAlgorithm) + " key");
}

void requireRawInput(SignatureScheme scheme, std::size_t size) {
    if (scheme == SignatureScheme::NONE_DSA && size != 20)
        throw Exception("Data for RawDSA must be exactly 20 bytes long");
    // Only an upper limit: 64 bytes pass, 65 throw, and shorter input is accepted.
    if (scheme == SignatureScheme::NONE_ECDSA && size > 64) throw Exception("Message digest is too long");
}

}  // namespace platform
