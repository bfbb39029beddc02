/*
 * Supplies the decode half of the Encoder interface, which throws whatever the input, even when
 * empty.
 */
#include "digitalsignatures/digest/DigesterEncoder.hpp"

#include "platform/UnsupportedOperationError.hpp"

namespace digitalsignatures::digest {

std::vector<std::uint8_t> DigesterEncoder::decode(std::span<const std::uint8_t>) const {
    throw platform::UnsupportedOperationError();
}

}  // namespace digitalsignatures::digest
