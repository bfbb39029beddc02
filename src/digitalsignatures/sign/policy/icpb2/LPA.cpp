/*
 * Decodes a policy list whose leading version number may be missing, and renders it as a
 * Portuguese report with each entry's OID, URI and hash. The header and status text come from the
 * helpers shared with the other list format.
 */
#include "digitalsignatures/sign/policy/icpb2/LPA.hpp"

#include "digitalsignatures/sign/policy/PolicyListText.hpp"

namespace digitalsignatures::sign::policy::icpb2 {

void LPA::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    // Created before the check, so version is present even when the sequence has no leading
    // integer; it is then left unparsed.
    version.emplace();
    // With a leading integer the entries sit at index 1 and the next update at 2; without one, at
    // 0 and 1.
    std::size_t list = 0;
    if (at(sequence, 0).isInteger()) {
        version->parse(sequence[0]);
        list = 1;
    }
    readList(policyInfos, plainSequenceOf(at(sequence, list)));
    nextUpdate.emplace().parse(at(sequence, list + 1));
}

std::string LPA::toString() const {
    // No line end after the header's separator: the first entry follows on its line.
    std::string out = listtext::header(dateText(nextUpdate ? nextUpdate->getDate() : std::nullopt),
                                       policyInfos ? policyInfos->size() : 0);
    if (!policyInfos) return out;
    for (const PolicyInfo& entry : *policyInfos) {
        // The nested optionals become plain pointers, so the lines below need fewer tests; a
        // missing digest makes algorithm null too, and its line then prints null.
        const auto* digest = entry.getPolicyDigest() ? &*entry.getPolicyDigest() : nullptr;
        const auto* algorithm = digest && digest->getHashAlgorithm() ? &*digest->getHashAlgorithm() : nullptr;
        out += "\tPer\xC3\x83\xC2\xADodo de Assinatura: " +
               (entry.getSigningPeriod() ? entry.getSigningPeriod()->toString() : "null") + "\n";
        out += "\tOID da Pol\xC3\x83\xC2\xADtica......: " + (entry.getPolicyOID() ? entry.getPolicyOID()->toString() : "null") + "\n";
        out += "\tURI da Pol\xC3\x83\xC2\xADtica......: " + textOf(entry.getPolicyURI()) + "\n";
        out += "\tAlgoritmo Hash.......: " +
               (algorithm && algorithm->getAlgorithm() ? algorithm->getAlgorithm()->toString() : "null") + "\n";
        out += "\tHash.................: " +
               textOf(digest && digest->getHashValue() ? digest->getHashValue()->getValue() : std::nullopt) + "\n";
        const auto& revoked = entry.getRevocationDate();
        // An entry whose revocation object holds no date still counts as revoked.
        out += listtext::status(revoked ? std::optional(dateText(revoked->getDate())) : std::nullopt);
        out += std::string("\t") + listtext::kSeparator + "\n";
    }
    return out;
}

}  // namespace digitalsignatures::sign::policy::icpb2
