/*
 * Groups the descriptive data of a policy with the validation rules that apply to it. A parse
 * hands one element of the SEQUENCE to each member object, and those members parse their own
 * subtrees. The parts are held by value in optionals, so absence shows at every level and a reader
 * must test each one before going deeper.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/FieldOfApplication.hpp"
#include "digitalsignatures/sign/GeneralizedTime.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"
#include "digitalsignatures/sign/PolicyIssuerName.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"
#include "digitalsignatures/sign/SignatureValidationPolicy.hpp"

namespace digitalsignatures::sign {

// The signed part of a policy: identifier, issue, issuer, scope and rules.
class SignPolicyInfo : public ASN1Object {
public:
    // Every part starts out absent.
    SignPolicyInfo() = default;

    // Does not clear the object first, so extensions from an earlier parse remain if the new
    // encoding has none. Use a fresh object for each policy.
    void parse(const platform::der::Element& element) override;

    const std::optional<GeneralizedTime>& getDateOfIssue() const { return dateOfIssue; }
    const std::optional<FieldOfApplication>& getFieldOfApplication() const { return fieldOfApplication; }
    const std::optional<PolicyIssuerName>& getPolicyIssuerName() const { return policyIssuerName; }
    const std::optional<SignPolExtensions>& getSignPolExtensions() const { return signPolExtensions; }
    // The policy report uses this value as an ObjectIdentifier.
    const std::optional<SignPolicyId>& getSignPolicyIdentifier() const { return signPolicyIdentifier; }
    // The entry to the signer and verifier rules, the signing period and the algorithm
    // constraints.
    const std::optional<SignatureValidationPolicy>& getSignatureValidationPolicy() const { return signatureValidationPolicy; }
    void setDateOfIssue(std::optional<GeneralizedTime> v) { dateOfIssue = std::move(v); }
    void setFieldOfApplication(std::optional<FieldOfApplication> v) { fieldOfApplication = std::move(v); }
    void setPolicyIssuerName(std::optional<PolicyIssuerName> v) { policyIssuerName = std::move(v); }
    void setSignPolExtensions(std::optional<SignPolExtensions> v) { signPolExtensions = std::move(v); }
    void setSignPolicyIdentifier(std::optional<SignPolicyId> v) { signPolicyIdentifier = std::move(v); }
    void setSignatureValidationPolicy(std::optional<SignatureValidationPolicy> v) { signatureValidationPolicy = std::move(v); }

private:
    // The fields stand in the order of the encoding, which parse follows by index.
    std::optional<SignPolicyId> signPolicyIdentifier;
    std::optional<GeneralizedTime> dateOfIssue;
    std::optional<PolicyIssuerName> policyIssuerName;
    std::optional<FieldOfApplication> fieldOfApplication;
    std::optional<SignatureValidationPolicy> signatureValidationPolicy;
    // The one optional member of the encoding; the others are mandatory when parsing.
    std::optional<SignPolExtensions> signPolExtensions;
};

}  // namespace digitalsignatures::sign
