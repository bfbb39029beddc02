/*
 * Fills the policy body strictly by position: five mandatory members, then optional extensions.
 */
#include "digitalsignatures/sign/SignPolicyInfo.hpp"

namespace digitalsignatures::sign {

void SignPolicyInfo::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    // Each field is created before it is parsed, so an exception leaves the failing field present
    // but incomplete and the later ones untouched.
    signPolicyIdentifier.emplace().parse(at(sequence, 0));
    dateOfIssue.emplace().parse(at(sequence, 1));
    policyIssuerName.emplace().parse(at(sequence, 2));
    fieldOfApplication.emplace().parse(at(sequence, 3));
    signatureValidationPolicy.emplace().parse(at(sequence, 4));
    // Extensions are read from a SEQUENCE of exactly six elements.
    if (sequence.size() == 6) signPolExtensions.emplace().parse(sequence[5]);
}

}  // namespace digitalsignatures::sign
