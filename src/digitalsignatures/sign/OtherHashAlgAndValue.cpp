/*
 * Reads a digest and its algorithm by position from a SEQUENCE: the algorithm at 0, the digest at
 * 1. Later elements are not looked at.
 */
#include "digitalsignatures/sign/OtherHashAlgAndValue.hpp"

namespace digitalsignatures::sign {

void OtherHashAlgAndValue::parse(const platform::der::Element& element) {
    if (!element.isSequence()) throw platform::der::DerError("unknown object in getInstance: " + element.typeName());
    const auto sequence = element.elements();
    hashAlgorithm.emplace().parse(at(sequence, 0));
    hashValue.emplace().parse(at(sequence, 1));
}

}  // namespace digitalsignatures::sign
