/*
 * Fills the time-stamp trust conditions from a sequence whose fields are told apart by tag, not by
 * position.
 */
#include "digitalsignatures/sign/TimestampTrustCondition.hpp"

namespace digitalsignatures::sign {

void TimestampTrustCondition::parse(const platform::der::Element& element) {
    // A field whose tag does not occur is not touched, so it stays empty on a new object.
    forEachTagged<TAG>(sequenceOf(element), getTag, [this](TAG tag, const platform::der::Element& tagged) {
        switch (tag) {
            case TAG::ttsCertificateTrustTrees: ttsCertificateTrustTrees.emplace().parse(tagged); break;
            case TAG::ttsRevReq: ttsRevReq.emplace().parse(tagged); break;
            case TAG::ttsNameConstraints: ttsNameConstraints.emplace().parse(tagged); break;
            case TAG::cautionPeriod: cautionPeriod.emplace().parse(tagged); break;
            case TAG::signatureTimestampDelay: signatureTimestampDelay.emplace().parse(tagged); break;
        }
    });
}

}  // namespace digitalsignatures::sign
