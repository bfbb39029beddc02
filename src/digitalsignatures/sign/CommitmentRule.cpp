/*
 * Reads the same element twice, first for the common rules and then for the required selected
 * types.
 */
#include "digitalsignatures/sign/CommitmentRule.hpp"

namespace digitalsignatures::sign {

void CommitmentRule::parse(const platform::der::Element& element) {
    CommonRules::parse(element);
    selCommitmentTypes.emplace().parse(at(sequenceOf(element), 0));
}

}  // namespace digitalsignatures::sign
