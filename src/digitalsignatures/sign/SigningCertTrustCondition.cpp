/*
 * Reads the signing certificate's trust trees from the first element and its revocation
 * requirements from the second.
 */
#include "digitalsignatures/sign/SigningCertTrustCondition.hpp"

namespace digitalsignatures::sign {

void SigningCertTrustCondition::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    signerTrustTrees.emplace().parse(at(sequence, 0));
    signerRevReq.emplace().parse(at(sequence, 1));
}

}  // namespace digitalsignatures::sign
