/*
 * Forwards both operations untouched to the wrapped signer, so a decorator can override one,
 * transform its bytes and call the base version to reach the next signer inward.
 */
#include "digitalsignatures/sign/impl/DelegateSigner.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::sign::impl {

DelegateSigner::DelegateSigner(SignerPtr signer) : signer_(std::move(signer)) {
    util::Assert::notNull(signer_, "signer");
}

std::vector<std::uint8_t> DelegateSigner::sign(std::span<const std::uint8_t> data) const {
    return signer_->sign(data);
}

bool DelegateSigner::verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const {
    return signer_->verify(data, signature);
}

}  // namespace digitalsignatures::sign::impl
