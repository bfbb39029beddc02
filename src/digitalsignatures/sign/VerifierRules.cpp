/*
 * Reads the attributes a verifier must add, then the extensions if the sequence has exactly two
 * elements.
 */
#include "digitalsignatures/sign/VerifierRules.hpp"

namespace digitalsignatures::sign {

void VerifierRules::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    mandatedUnsignedAttr.emplace().parse(at(sequence, 0));
    if (sequence.size() == 2) signPolExtensions.emplace().parse(sequence[1]);
}

}  // namespace digitalsignatures::sign
