#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/AlgorithmIdentifier.hpp"
#include "digitalsignatures/sign/OctetString.hpp"
#include "digitalsignatures/sign/SignPolicyInfo.hpp"
#include "platform/Der.hpp"

namespace digitalsignatures::sign {

// A signature policy (RFC 3125), read from its DER form. The model only
// reads: it neither checks the hash nor enforces any rule.
class SignaturePolicy {
public:
    SignaturePolicy() = default;
    virtual ~SignaturePolicy() = default;

    // Reads the policy's top-level SEQUENCE; a policy that does not fit
    // fails with platform::der::DerError (the tree is then partly filled).
    virtual void parse(const platform::der::Element& element);

    const std::optional<SignPolicyHash>& getSignPolicyHash() const { return signPolicyHash; }
    const std::optional<AlgorithmIdentifier>& getSignPolicyHashAlg() const { return signPolicyHashAlg; }
    const std::optional<SignPolicyInfo>& getSignPolicyInfo() const { return signPolicyInfo; }
    // The policy's published URI; not part of the encoding.
    const std::optional<std::string>& getSignPolicyURI() const { return signPolicyURI; }
    void setSignPolicyHash(std::optional<SignPolicyHash> v) { signPolicyHash = std::move(v); }
    void setSignPolicyHashAlg(std::optional<AlgorithmIdentifier> v) { signPolicyHashAlg = std::move(v); }
    void setSignPolicyInfo(std::optional<SignPolicyInfo> v) { signPolicyInfo = std::move(v); }
    void setSignPolicyURI(std::optional<std::string> v) { signPolicyURI = std::move(v); }

    // The Portuguese report of the policy, one "\n"-terminated line per datum.
    virtual std::string toString() const;

private:
    std::optional<AlgorithmIdentifier> signPolicyHashAlg;
    std::optional<SignPolicyInfo> signPolicyInfo;
    std::optional<SignPolicyHash> signPolicyHash;
    std::optional<std::string> signPolicyURI;
};

}  // namespace digitalsignatures::sign
