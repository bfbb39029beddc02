/*
 * Models one policy entry: when it may be used for signing, whether it was revoked, and how to
 * identify, locate and verify the policy file. parse() fills the fields from a DER sequence, and
 * the setters replace them one at a time. No setter checks its value against the other fields.
 */
#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/GeneralizedTime.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"
#include "digitalsignatures/sign/OtherHashAlgAndValue.hpp"
#include "digitalsignatures/sign/SigningPeriod.hpp"

namespace digitalsignatures::sign::policy::icpb2 {

// One entry of a list of policies (second version).
class PolicyInfo : public ASN1Object {
public:
    PolicyInfo() = default;

    void parse(const platform::der::Element& element) override;

    // The digest of the whole policy file.
    const std::optional<OtherHashAlgAndValue>& getPolicyDigest() const { return policyDigest; }
    // The getters return references to the members, so a later setter or parse() changes what an
    // earlier reference shows.
    const std::optional<ObjectIdentifier>& getPolicyOID() const { return policyOID; }
    const std::optional<std::string>& getPolicyURI() const { return policyURI; }
    // Present for a revoked policy.
    const std::optional<GeneralizedTime>& getRevocationDate() const { return revocationDate; }
    const std::optional<SigningPeriod>& getSigningPeriod() const { return signingPeriod; }
    void setPolicyDigest(std::optional<OtherHashAlgAndValue> v) { policyDigest = std::move(v); }
    void setPolicyOID(std::optional<ObjectIdentifier> v) { policyOID = std::move(v); }
    void setPolicyURI(std::optional<std::string> v) { policyURI = std::move(v); }
    void setRevocationDate(std::optional<GeneralizedTime> v) { revocationDate = std::move(v); }
    void setSigningPeriod(std::optional<SigningPeriod> v) { signingPeriod = std::move(v); }

private:
    // The fields are declared in the order in which parse() reads them from the sequence.
    std::optional<SigningPeriod> signingPeriod;
    // The one field whose absence is normal after parse() on a new object.
    std::optional<GeneralizedTime> revocationDate;
    std::optional<ObjectIdentifier> policyOID;
    std::optional<std::string> policyURI;
    std::optional<OtherHashAlgAndValue> policyDigest;
};

}  // namespace digitalsignatures::sign::policy::icpb2
