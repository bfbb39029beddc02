#include "platform/keystore/PrivateKey.hpp"

#include "platform/Exception.hpp"

namespace platform {

void requireKeyAlgorithm(SignatureScheme scheme, std::string_view keyAlgorithm) {
    if (keyAlgorithmOf(scheme) != keyAlgorithm)
        throw Exception(std::string(algorithmName(scheme)) + " Signature not available for a " +
                        std::string(keyAlgorithm) + " key");
}

}  // namespace platform
