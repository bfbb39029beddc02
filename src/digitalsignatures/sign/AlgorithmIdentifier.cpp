/*
 * Reads the algorithm from position 0 of a plain SEQUENCE and ignores any later elements.
 */
#include "digitalsignatures/sign/AlgorithmIdentifier.hpp"

namespace digitalsignatures::sign {

void AlgorithmIdentifier::parse(const platform::der::Element& element) {
    const auto sequence = plainSequenceOf(element);
    algorithm.emplace().parse(at(sequence, 0));
}

}  // namespace digitalsignatures::sign
