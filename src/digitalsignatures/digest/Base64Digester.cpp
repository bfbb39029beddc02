/*
 * Encodes the wrapped digester's output as Base64; the input reaches that digester unchanged.
 */
#include "digitalsignatures/digest/Base64Digester.hpp"

#include "digitalsignatures/util/Base64Utils.hpp"

namespace digitalsignatures::digest {

std::vector<std::uint8_t> Base64Digester::digest(std::span<const std::uint8_t> data) const {
    return util::Base64Utils::toBase64(DelegateDigester::digest(data));
}

}  // namespace digitalsignatures::digest
