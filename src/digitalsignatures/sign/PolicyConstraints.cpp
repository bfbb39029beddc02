/*
 * Reads the tagged members of a policy-constraints SEQUENCE into two SkipCerts fields, chosen by
 * tag.
 */
#include "digitalsignatures/sign/PolicyConstraints.hpp"

namespace digitalsignatures::sign {

void PolicyConstraints::parse(const platform::der::Element& element) {
    forEachTagged<TAG>(sequenceOf(element), getTag, [this](TAG tag, const platform::der::Element& tagged) {
        // Whatever is not requireExplicitPolicy goes to the other field, so a new TAG value needs
        // its own case here.
        auto& field = tag == TAG::requireExplicitPolicy ? requireExplicitPolicy : inhibitPolicyMapping;
        field.emplace().parse(tagged);
    });
}

}  // namespace digitalsignatures::sign
