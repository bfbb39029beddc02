/*
 * Decodes one policy entry by position, shifting the later fields by one place when a revocation
 * time is present.
 */
#include "digitalsignatures/sign/policy/icpb2/PolicyInfo.hpp"

namespace digitalsignatures::sign::policy::icpb2 {

void PolicyInfo::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    signingPeriod.emplace().parse(at(sequence, 0));
    // A revoked entry carries its revocation time before the OID.
    std::size_t oid = 1;
    // Without revocation the OID, URI and digest are elements 1, 2, 3; with it they are 2, 3, 4.
    if (!at(sequence, 1).isOid()) {
        revocationDate.emplace().parse(sequence[1]);
        oid = 2;
    }
    policyOID.emplace().parse(at(sequence, oid));
    policyURI = at(sequence, oid + 1).stringValue();
    policyDigest.emplace().parse(at(sequence, oid + 2));
}

}  // namespace digitalsignatures::sign::policy::icpb2
