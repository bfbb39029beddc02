/*
 * Appends each identifier of a plain SEQUENCE to the list; a context-tagged one fails.
 */
#include "digitalsignatures/sign/CMSAttrs.hpp"

namespace digitalsignatures::sign {

void CMSAttrs::parse(const platform::der::Element& element) {
    readList(objectIdentifiers, plainSequenceOf(element));
}

}  // namespace digitalsignatures::sign
