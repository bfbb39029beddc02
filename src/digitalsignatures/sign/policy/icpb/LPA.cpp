/*
 * Decodes a policy list by position, entries first and next-update time second, and renders it as
 * a Portuguese report: a shared header, then one block of lines for each entry.
 */
#include "digitalsignatures/sign/policy/icpb/LPA.hpp"

#include "digitalsignatures/sign/GeneralizedTime.hpp"
#include "digitalsignatures/sign/policy/PolicyListText.hpp"

namespace digitalsignatures::sign::policy::icpb {

void LPA::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    readList(policyInfos, plainSequenceOf(at(sequence, 0)));
    // emplace replaces any earlier time before parsing; an element that is not a time leaves
    // nextUpdate present with no value inside.
    nextUpdate.emplace().parse(at(sequence, 1));
}

std::string LPA::toString() const {
    std::string out = listtext::header(dateText(nextUpdate ? nextUpdate->getTime() : std::nullopt),
                                       policyInfos ? policyInfos->size() : 0) +
                      "\n";
    // An absent list was counted as 0 above and gives the header alone.
    if (!policyInfos) return out;
    for (const PolicyInfo& entry : *policyInfos) {
        out += "\tPol\xC3\x83\xC2\xADtica.............: " + textOf(entry.getPolicyName()) + "\n";
        out += "\tURI..................: null\n";  // the URIs are not read
        out += "\tAplica\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o............: " + textOf(entry.getFieldOfApplication()) + "\n";
        out += "\tPer\xC3\x83\xC2\xADodo de Assinatura: " +
               (entry.getSigningPeriod() ? entry.getSigningPeriod()->toString() : "null") + "\n";
        const auto& revoked = entry.getRevocationDate();
        // Revocation hangs on the presence of the Time object, not on a value within it: an entry
        // with an empty Time is still reported as revoked.
        out += listtext::status(revoked ? std::optional(dateText(revoked->getTime())) : std::nullopt);
        out += std::string("\t") + listtext::kSeparator + "\n";
    }
    return out;
}

}  // namespace digitalsignatures::sign::policy::icpb
