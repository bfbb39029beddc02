/*
 * Reads the first commitment choice of a rule, where NULL stands for "empty".
 */
#include "digitalsignatures/sign/SelectedCommitmentTypes.hpp"

namespace digitalsignatures::sign {

void SelectedCommitmentTypes::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    // Only the first choice is read.
    const platform::der::Element& first = at(sequence, 0);
    // NULL is checked but stores nothing, so it looks the same to callers as an element of another
    // kind, which is ignored.
    if (first.isNull()) first.checkNull();
    else if (first.isSequence()) recognizedCommitmentType.emplace().parse(first);
}

}  // namespace digitalsignatures::sign
