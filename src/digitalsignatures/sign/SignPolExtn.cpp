/*
 * Reads one extension by position: the OID first, then its value.
 */
#include "digitalsignatures/sign/SignPolExtn.hpp"

namespace digitalsignatures::sign {

void SignPolExtn::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    extnID.emplace().parse(at(sequence, 0));
    // The octets are kept uninterpreted, whatever the OID.
    extnValue.emplace().parse(at(sequence, 1));
}

}  // namespace digitalsignatures::sign
