/*
 * Copies the bytes of the inherited sign into a string, one char per byte, and views a string's
 * bytes as the signature for the inherited verify, with no character conversion.
 */
#include "digitalsignatures/sign/impl/AsStringSigner.hpp"

namespace digitalsignatures::sign::impl {

std::string AsStringSigner::signAsString(std::span<const std::uint8_t> data) const {
    const auto signature = sign(data);
    return {signature.begin(), signature.end()};
}

bool AsStringSigner::verifyAsString(std::span<const std::uint8_t> data, std::string_view signature) const {
    return verify(data, std::span(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size()));
}

}  // namespace digitalsignatures::sign::impl
