/*
 * Runs one signature operation on a key: the key's algorithm name is first compared with the one
 * the signature type calls for, then the key works under the type's scheme. A mismatch and a
 * platform failure reach the caller as the same exception type.
 */
#include "digitalsignatures/sign/impl/detail/KeySigning.hpp"

#include "digitalsignatures/sign/SignerException.hpp"
#include "platform/keys/InvalidKeyError.hpp"

namespace digitalsignatures::sign::impl::detail {

namespace {

void requireKeyPairType(SignatureType type, std::string_view keyAlgorithm) {
    // The names must match exactly. The InvalidKeyError is packed as a cause without being thrown
    // itself.
    if (crypt::getAlgorithm(getKeyPairType(type)) != keyAlgorithm)
        throw SignerException(std::make_exception_ptr(platform::InvalidKeyError(
            std::string(getAlgorithm(type)) + " Signature not available for a " + std::string(keyAlgorithm) + " key")));
}

}  // namespace

std::vector<std::uint8_t> signWith(const platform::PrivateKey& key, SignatureType type,
                                   std::span<const std::uint8_t> data) {
    requireKeyPairType(type, key.algorithm());
    try {
        // The scheme lookup sits inside the try too, so a platform::Exception from it is wrapped
        // like one from the key.
        return key.sign(getSignatureScheme(type), data);
    } catch (const platform::Exception&) {
        throw SignerException(std::current_exception());
    }
}

bool verifyWith(const platform::PublicKey& key, SignatureType type, std::span<const std::uint8_t> data,
                std::span<const std::uint8_t> signature) {
    requireKeyPairType(type, key.algorithm());
    try {
        return key.verify(getSignatureScheme(type), data, signature);
    } catch (const platform::Exception&) {
        throw SignerException(std::current_exception());
    }
}

}  // namespace digitalsignatures::sign::impl::detail
