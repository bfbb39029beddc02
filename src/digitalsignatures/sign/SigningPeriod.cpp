/*
 * Reads and prints a policy's signing period, whose end may be open.
 */
#include "digitalsignatures/sign/SigningPeriod.hpp"

namespace digitalsignatures::sign {

void SigningPeriod::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    notBefore.emplace().parse(at(sequence, 0));
    // Without a second element notAfter keeps its value, empty on a new object.
    if (sequence.size() == 2) notAfter.emplace().parse(sequence[1]);
}

std::string SigningPeriod::toString() const {
    const std::string from = dateText(notBefore ? notBefore->getDate() : std::nullopt);
    return from + " - " + (notAfter ? dateText(notAfter->getDate()) : "");
}

}  // namespace digitalsignatures::sign
