/*
 * Verifies through the shared key helper, which raises a mismatch between key and signature type
 * as SignerException, not as a false result; signing is refused because no private key is held.
 */
#include "digitalsignatures/sign/impl/PublicKeySigner.hpp"

#include "digitalsignatures/sign/impl/detail/KeySigning.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/UnsupportedOperationError.hpp"

namespace digitalsignatures::sign::impl {

PublicKeySigner::PublicKeySigner(platform::PublicKeyPtr publicKey, SignatureType signType)
    : publicKey_(std::move(publicKey)), signType_(signType) {
    // Checked after the move, on the member that verify dereferences.
    util::Assert::notNull(publicKey_, "publicKey");
}

std::vector<std::uint8_t> PublicKeySigner::sign(std::span<const std::uint8_t>) const {
    throw platform::UnsupportedOperationError();
}

bool PublicKeySigner::verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const {
    return detail::verifyWith(*publicKey_, signType_, data, signature);
}

}  // namespace digitalsignatures::sign::impl
