/*
 * Carries one policy's name, use, signing period and revocation state from parse, which fills them
 * from DER, to the list report, which reads them through the getters. Each field is optional, so
 * an entry built with the setters may be partial.
 */
#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/SigningPeriod.hpp"
#include "digitalsignatures/sign/policy/icpb/PoliciesDigest.hpp"
#include "digitalsignatures/sign/policy/icpb/PoliciesURI.hpp"
#include "digitalsignatures/sign/policy/icpb/Time.hpp"

namespace digitalsignatures::sign::policy::icpb {

// One entry of a list of policies (first version).
class PolicyInfo : public ASN1Object {
public:
    PolicyInfo() = default;

    // Fills name, field of application and signing period in that order; a failure part way leaves
    // the earlier ones set.
    void parse(const platform::der::Element& element) override;

    const std::optional<std::string>& getFieldOfApplication() const { return fieldOfApplication; }
    const std::optional<PoliciesDigest>& getPoliciesDigest() const { return policiesDigest; }
    const std::optional<PoliciesURI>& getPoliciesURI() const { return policiesURI; }
    const std::optional<std::string>& getPolicyName() const { return policyName; }
    // Present for a revoked policy.
    const std::optional<Time>& getRevocationDate() const { return revocationDate; }
    const std::optional<SigningPeriod>& getSigningPeriod() const { return signingPeriod; }
    void setFieldOfApplication(std::optional<std::string> v) { fieldOfApplication = std::move(v); }
    void setPoliciesDigest(std::optional<PoliciesDigest> v) { policiesDigest = std::move(v); }
    void setPoliciesURI(std::optional<PoliciesURI> v) { policiesURI = std::move(v); }
    void setPolicyName(std::optional<std::string> v) { policyName = std::move(v); }
    // Passing nullopt makes the list report call the policy in force; a Time, even one without a
    // value, makes it report the policy as revoked.
    void setRevocationDate(std::optional<Time> v) { revocationDate = std::move(v); }
    void setSigningPeriod(std::optional<SigningPeriod> v) { signingPeriod = std::move(v); }

private:
    std::optional<std::string> policyName;
    std::optional<std::string> fieldOfApplication;
    std::optional<SigningPeriod> signingPeriod;
    std::optional<Time> revocationDate;
    // parse does not touch this field or policiesDigest; they hold a value only when a setter
    // supplies one.
    std::optional<PoliciesURI> policiesURI;
    std::optional<PoliciesDigest> policiesDigest;
};

}  // namespace digitalsignatures::sign::policy::icpb
