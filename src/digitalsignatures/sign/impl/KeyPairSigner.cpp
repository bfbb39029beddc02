/*
 * Binds the two halves of a key pair to one signature type and routes each operation to the shared
 * key helpers, which check the key's algorithm on each call rather than at construction.
 */
#include "digitalsignatures/sign/impl/KeyPairSigner.hpp"

#include "digitalsignatures/sign/impl/detail/KeySigning.hpp"
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::sign::impl {

KeyPairSigner::KeyPairSigner(std::shared_ptr<const platform::PrivateKey> privateKey, platform::PublicKeyPtr publicKey,
                             SignatureType signType)
    : privateKey_(std::move(privateKey)), publicKey_(std::move(publicKey)), signType_(signType) {
    // Tests the member, since the parameter has been moved from; either missing half is reported
    // under the one name keyPair.
    util::Assert::notNull(privateKey_, "keyPair");
    util::Assert::notNull(publicKey_, "keyPair");
}

std::vector<std::uint8_t> KeyPairSigner::sign(std::span<const std::uint8_t> data) const {
    return detail::signWith(*privateKey_, signType_, data);
}

bool KeyPairSigner::verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const {
    return detail::verifyWith(*publicKey_, signType_, data, signature);
}

}  // namespace digitalsignatures::sign::impl
