/*
 * Fills the validation policy from a DER sequence by position, handing each element to the class
 * of its part.
 */
#include "digitalsignatures/sign/SignatureValidationPolicy.hpp"

namespace digitalsignatures::sign {

void SignatureValidationPolicy::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    signingPeriod.emplace().parse(at(sequence, 0));
    commonRules.emplace().parse(at(sequence, 1));
    commitmentRules.emplace().parse(at(sequence, 2));
    // With three elements, signPolExtensions keeps its earlier value.
    if (sequence.size() == 4) signPolExtensions.emplace().parse(sequence[3]);
}

}  // namespace digitalsignatures::sign
