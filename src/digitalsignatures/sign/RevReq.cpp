/*
 * Reads a revocation requirement: a mandatory enumerated value, then optional extensions.
 */
#include "digitalsignatures/sign/RevReq.hpp"

namespace digitalsignatures::sign {

void RevReq::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    enuRevReq = parseEnuRevReq(at(sequence, 0));
    // Extensions are read when there are exactly two elements; with any other count the field
    // keeps its state.
    if (sequence.size() == 2) exRevReq.emplace().parse(sequence[1]);
}

}  // namespace digitalsignatures::sign
