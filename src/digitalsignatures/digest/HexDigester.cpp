/*
 * Turns each byte of the wrapped digest into two digits: the 20 bytes of SHA-1 give 40.
 */
#include "digitalsignatures/digest/HexDigester.hpp"

#include "digitalsignatures/util/HexUtils.hpp"

namespace digitalsignatures::digest {

std::vector<std::uint8_t> HexDigester::digest(std::span<const std::uint8_t> data) const {
    return util::HexUtils::toHex(DelegateDigester::digest(data));
}

}  // namespace digitalsignatures::digest
