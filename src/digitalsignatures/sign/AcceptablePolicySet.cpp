/*
 * Appends each policy identifier of a plain or context-tagged SEQUENCE to the list.
 */
#include "digitalsignatures/sign/AcceptablePolicySet.hpp"

namespace digitalsignatures::sign {

void AcceptablePolicySet::parse(const platform::der::Element& element) {
    readList(certPolicyIds, sequenceOf(element));
}

}  // namespace digitalsignatures::sign
