/*
 * Decodes the certificate at position 0, then the optional path conditions by context tag. A wrong
 * structure stops the parse with DerError, while a certificate that has the right outer form but
 * does not decode is only reported.
 */
#include "digitalsignatures/sign/CertificateTrustPoint.hpp"

#include <iostream>

namespace digitalsignatures::sign {

using platform::der::DerError;
using platform::der::Element;

void CertificateTrustPoint::parse(const Element& element) {
    const auto sequence = sequenceOf(element);
    const Element& certificate = at(sequence, 0);
    if (!certificate.isSequence()) throw DerError("trust point without a certificate, found " + certificate.typeName());
    try {
        // The certificate decoder gets the element's raw encoding because it reads the certificate
        // as a whole.
        trustpoint = platform::X509Certificate::fromDer(certificate.raw());
    } catch (const platform::CertificateError& e) {
        std::cerr << "platform::CertificateParsingError: " << e.what() << std::endl;
    }
    // The whole sequence is passed again; the certificate at position 0 is a plain SEQUENCE
    // without a context tag, so the loop skips it.
    forEachTagged<TAG>(sequence, getTag, [this](TAG tag, const Element& tagged) {
        switch (tag) {
            case TAG::pathLenConstraint: pathLenConstraint.emplace().parse(tagged); break;
            case TAG::acceptablePolicySet: acceptablePolicySet.emplace().parse(tagged); break;
            case TAG::nameConstraints: nameConstraints.emplace().parse(tagged); break;
            case TAG::policyConstraints: policyConstraints.emplace().parse(tagged); break;
        }
    });
}

}  // namespace digitalsignatures::sign
