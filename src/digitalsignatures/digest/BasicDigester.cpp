/*
 * Computes a digest through the platform, choosing the algorithm from the stored type.
 */
#include "digitalsignatures/digest/BasicDigester.hpp"

#include "digitalsignatures/digest/DigesterException.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/DigestAlgorithm.hpp"

namespace digitalsignatures::digest {

std::vector<std::uint8_t> BasicDigester::digest(std::span<const std::uint8_t> data) const {
    // Stays outside the try block, so a failed check is not turned into a DigesterException.
    util::Assert::notEmpty(data, "data");
    try {
        return platform::digest(getDigestAlgorithm(type_), data);
    } catch (const platform::Exception&) {
        throw DigesterException(std::current_exception());
    }
}

}  // namespace digitalsignatures::digest
