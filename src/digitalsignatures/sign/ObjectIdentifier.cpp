#include "digitalsignatures/sign/ObjectIdentifier.hpp"

namespace digitalsignatures::sign {

// Replaces the held text; element.oid() does the decoding.
void ObjectIdentifier::parse(const platform::der::Element& element) { value = element.oid(); }

}  // namespace digitalsignatures::sign
