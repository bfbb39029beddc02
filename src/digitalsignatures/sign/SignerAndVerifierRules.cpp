/*
 * Reads the signer's rules from the first element of a DER sequence and the verifier's from the
 * second.
 */
#include "digitalsignatures/sign/SignerAndVerifierRules.hpp"

namespace digitalsignatures::sign {

void SignerAndVerifierRules::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    signerRules.emplace().parse(at(sequence, 0));
    verifierRules.emplace().parse(at(sequence, 1));
}

}  // namespace digitalsignatures::sign
