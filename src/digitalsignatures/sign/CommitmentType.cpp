/*
 * Reads a SEQUENCE whose first element is the identifier, then looks for the tagged field of
 * application.
 */
#include "digitalsignatures/sign/CommitmentType.hpp"

namespace digitalsignatures::sign {

void CommitmentType::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    identifier.emplace().parse(at(sequence, 0));
    forEachTagged<TAG>(sequence, getTag, [this](TAG tag, const platform::der::Element& tagged) {
        // The wrapped element is parsed, not the tag around it. A semantics tag matches nothing
        // here, so its field keeps its value.
        if (tag == TAG::fieldOfApplication) fieldOfApplication.emplace().parse(tagged.inner());
    });
}

}  // namespace digitalsignatures::sign
