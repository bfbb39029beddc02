/*
 * Sorts OpenSSL key handles into the platform's algorithms by type name, and turns a null,
 * unsupported or unexpected key into an InvalidKeyError.
 */
#include "platform/keys/KeyAlgorithm.hpp"

#include <string>

#include <openssl/evp.h>

#include "platform/keys/InvalidKeyError.hpp"

namespace platform {

std::optional<KeyAlgorithm> keyAlgorithmOf(const EVP_PKEY* key) {
    if (key == nullptr) return std::nullopt;
    // By name: keys decoded through the providers need not carry a legacy id.
    if (EVP_PKEY_is_a(key, "RSA")) return KeyAlgorithm::RSA;
    if (EVP_PKEY_is_a(key, "DSA")) return KeyAlgorithm::DSA;
    if (EVP_PKEY_is_a(key, "EC")) return KeyAlgorithm::EC;
    if (EVP_PKEY_is_a(key, "DH") || EVP_PKEY_is_a(key, "DHX")) return KeyAlgorithm::DH;
    // An RSA-PSS key ends here: its type name is its own and does not match "RSA".
    return std::nullopt;
}

KeyAlgorithm requireSupportedKey(const EVP_PKEY* key, std::optional<KeyAlgorithm> expected) {
    if (key == nullptr) throw InvalidKeyError("no key");
    const auto algorithm = keyAlgorithmOf(key);
    if (!algorithm) {
        // The type name can be null, which std::string must not be built from.
        const char* type = EVP_PKEY_get0_type_name(key);
        throw InvalidKeyError(std::string("unsupported key type: ") + (type ? type : "unknown"));
    }
    if (expected && *algorithm != *expected)
        throw InvalidKeyError("a " + std::string(nameOf(*algorithm)) + " key where " +
                              std::string(nameOf(*expected)) + " was expected");
    return *algorithm;
}

}  // namespace platform
