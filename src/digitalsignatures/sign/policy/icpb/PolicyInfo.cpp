/*
 * Reads a list entry by position: name, field of application, signing period, then a fourth
 * element whose type decides whether the entry is revoked. Elements after that are not looked at.
 */
#include "digitalsignatures/sign/policy/icpb/PolicyInfo.hpp"

namespace digitalsignatures::sign::policy::icpb {

namespace {

std::string directoryString(const platform::der::Element& element) {
    if (!element.isString()) throw platform::der::DerError("expected a DirectoryString, found " + element.typeName());
    return element.stringValue();
}

}  // namespace

void PolicyInfo::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    policyName = directoryString(at(sequence, 0));
    fieldOfApplication = directoryString(at(sequence, 1));
    signingPeriod.emplace().parse(at(sequence, 2));
    // A revoked entry carries its revocation time before the URIs.
    const platform::der::Element& fourth = at(sequence, 3);
    // A fourth element of another type leaves revocationDate as it was, which is absent on a fresh
    // object.
    if (fourth.isGeneralizedTime() || fourth.isUtcTime()) revocationDate.emplace().parse(fourth);
}

}  // namespace digitalsignatures::sign::policy::icpb
