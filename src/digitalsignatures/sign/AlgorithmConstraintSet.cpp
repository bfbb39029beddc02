/*
 * Sorts the context-tagged elements of a SEQUENCE into five optional members by tag number.
 * Untagged elements are skipped, and a number outside 0 to 4 fails with DerError.
 */
#include "digitalsignatures/sign/AlgorithmConstraintSet.hpp"

namespace digitalsignatures::sign {

void AlgorithmConstraintSet::parse(const platform::der::Element& element) {
    forEachTagged<TAG>(sequenceOf(element), getTag, [this](TAG tag, const platform::der::Element& tagged) {
        // Parsing into a local first means a failure leaves the member as it was, and a repeated
        // tag replaces the earlier constraints instead of extending them.
        AlgorithmConstraints constraints;
        constraints.parse(tagged);
        switch (tag) {
            case TAG::signerAlgorithmConstraints: signerAlgorithmConstraints = std::move(constraints); break;
            case TAG::eeCertAlgorithmConstraints: eeCertAlgorithmConstraints = std::move(constraints); break;
            case TAG::caCertAlgorithmConstraints: caCertAlgorithmConstraints = std::move(constraints); break;
            case TAG::aaCertAlgorithmConstraints: aaCertAlgorithmConstraints = std::move(constraints); break;
            case TAG::tsaCertAlgorithmConstraints: tsaCertAlgorithmConstraints = std::move(constraints); break;
        }
    });
}

}  // namespace digitalsignatures::sign
