/*
 * Reads the algorithm, which is required, then the optional parts by position; extensions are read
 * from a SEQUENCE of exactly three elements.
 */
#include "digitalsignatures/sign/AlgAndLength.hpp"

namespace digitalsignatures::sign {

void AlgAndLength::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    algID.emplace().parse(at(sequence, 0));
    if (sequence.size() >= 2) minKeyLength = sequence[1].int32();
    if (sequence.size() == 3) other.emplace().parse(sequence[2]);
}

}  // namespace digitalsignatures::sign
