/*
 * Signs through the shared key helper and refuses verification, because only the private key is
 * held here and verifying takes the public one.
 */
#include "digitalsignatures/sign/impl/PrivateKeySigner.hpp"

#include "digitalsignatures/sign/impl/detail/KeySigning.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/UnsupportedOperationError.hpp"

namespace digitalsignatures::sign::impl {

PrivateKeySigner::PrivateKeySigner(std::shared_ptr<const platform::PrivateKey> privateKey, SignatureType signType)
    : privateKey_(std::move(privateKey)), signType_(signType) {
    // signWith receives the dereferenced pointer with no further test, so a null key has to be
    // stopped here.
    util::Assert::notNull(privateKey_, "privateKey");
}

std::vector<std::uint8_t> PrivateKeySigner::sign(std::span<const std::uint8_t> data) const {
    return detail::signWith(*privateKey_, signType_, data);
}

bool PrivateKeySigner::verify(std::span<const std::uint8_t>, std::span<const std::uint8_t>) const {
    throw platform::UnsupportedOperationError();
}

}  // namespace digitalsignatures::sign::impl
