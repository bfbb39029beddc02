/*
 * Appends each trust point of a plain or context-tagged SEQUENCE to the list.
 */
#include "digitalsignatures/sign/CertificateTrustTrees.hpp"

namespace digitalsignatures::sign {

void CertificateTrustTrees::parse(const platform::der::Element& element) {
    readList(certificateTrustPoints, sequenceOf(element));
}

}  // namespace digitalsignatures::sign
