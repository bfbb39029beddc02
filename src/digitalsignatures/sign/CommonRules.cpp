/*
 * Sorts the tagged components of one SEQUENCE into six optional members. Each case builds a fresh
 * object in its member and lets that object parse the component.
 */
#include "digitalsignatures/sign/CommonRules.hpp"

namespace digitalsignatures::sign {

void CommonRules::parse(const platform::der::Element& element) {
    forEachTagged<TAG>(sequenceOf(element), getTag, [this](TAG tag, const platform::der::Element& tagged) {
        switch (tag) {
            // The tagged element is passed whole, without inner(), so each component type receives
            // the tag as well. A value left by an earlier parse is replaced.
            case TAG::signerAndVeriferRules: signerAndVeriferRules.emplace().parse(tagged); break;
            case TAG::signingCertTrustCondition: signingCertTrustCondition.emplace().parse(tagged); break;
            case TAG::timeStampTrustCondition: timeStampTrustCondition.emplace().parse(tagged); break;
            case TAG::attributeTrustCondition: attributeTrustCondition.emplace().parse(tagged); break;
            case TAG::algorithmConstraintSet: algorithmConstraintSet.emplace().parse(tagged); break;
            case TAG::signPolExtensions: signPolExtensions.emplace().parse(tagged); break;
        }
    });
}

}  // namespace digitalsignatures::sign
