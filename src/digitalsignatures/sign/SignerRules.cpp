/*
 * Reads the signer's rules in two passes over one sequence: first the optional fields known by
 * tag, then the attribute lists by position.
 */
#include "digitalsignatures/sign/SignerRules.hpp"

namespace digitalsignatures::sign {

void SignerRules::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    forEachTagged<TAG>(sequence, getTag, [this](TAG tag, const platform::der::Element& tagged) {
        switch (tag) {
            case TAG::mandatedCertificateRef: mandatedCertificateRef = parseCertRefReq(tagged); break;
            case TAG::mandatedCertificateInfo: mandatedCertificateInfo = parseCertInfoReq(tagged); break;
            case TAG::signPolExtensions: signPolExtensions.emplace().parse(tagged); break;
        }
    });
    // externalSignedData is an optional leading BOOLEAN.
    const platform::der::Element& first = at(sequence, 0);
    // Index of the signed attribute list: 0 when the sequence opens with it, 1 when a BOOLEAN
    // comes first. The unsigned list follows at 1 or 2.
    std::size_t lists = 0;
    if (!first.isSequence()) {
        lists = 1;
        if (first.isBoolean()) externalSignedData = first.boolean();
    }
    mandatedSignedAttr.emplace().parse(at(sequence, lists));
    mandatedUnsignedAttr.emplace().parse(at(sequence, lists + 1));
}

}  // namespace digitalsignatures::sign
