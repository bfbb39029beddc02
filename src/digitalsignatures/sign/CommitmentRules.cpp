/*
 * Hands the elements of one SEQUENCE to readList, which fills the optional rule list.
 */
#include "digitalsignatures/sign/CommitmentRules.hpp"

namespace digitalsignatures::sign {

void CommitmentRules::parse(const platform::der::Element& element) {
    readList(commitmentRules, sequenceOf(element));
}

}  // namespace digitalsignatures::sign
