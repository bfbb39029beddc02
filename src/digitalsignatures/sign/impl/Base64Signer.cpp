/*
 * Encodes what the wrapped signer returns and decodes a signature before the wrapped signer checks
 * it. The calls are qualified with DelegateSigner so that these overrides do not call themselves.
 */
#include "digitalsignatures/sign/impl/Base64Signer.hpp"

#include "digitalsignatures/util/Base64Utils.hpp"

namespace digitalsignatures::sign::impl {

std::vector<std::uint8_t> Base64Signer::sign(std::span<const std::uint8_t> data) const {
    return util::Base64Utils::toBase64(DelegateSigner::sign(data));
}

bool Base64Signer::verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const {
    return DelegateSigner::verify(data, util::Base64Utils::fromBase64(signature));
}

}  // namespace digitalsignatures::sign::impl
