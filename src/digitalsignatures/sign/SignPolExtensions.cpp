/*
 * Reads the members of a SEQUENCE into the extension list through readList.
 */
#include "digitalsignatures/sign/SignPolExtensions.hpp"

namespace digitalsignatures::sign {

void SignPolExtensions::parse(const platform::der::Element& element) {
    readList(extensions, sequenceOf(element));
}

}  // namespace digitalsignatures::sign
