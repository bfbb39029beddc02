/*
 * Pairs the signer's rules with the verifier's as one ASN.1 object, each half parsed by its own
 * class.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/SignerRules.hpp"
#include "digitalsignatures/sign/VerifierRules.hpp"

namespace digitalsignatures::sign {

// The rules of the signer and of the verifier.
class SignerAndVerifierRules : public ASN1Object {
public:
    SignerAndVerifierRules() = default;

    // Each half is built anew before it is read, so nothing set earlier survives in it.
    void parse(const platform::der::Element& element) override;

    const std::optional<SignerRules>& getSignerRules() const { return signerRules; }
    const std::optional<VerifierRules>& getVerifierRules() const { return verifierRules; }
    void setSignerRules(std::optional<SignerRules> v) { signerRules = std::move(v); }
    void setVerifierRules(std::optional<VerifierRules> v) { verifierRules = std::move(v); }

private:
    std::optional<SignerRules> signerRules;
    std::optional<VerifierRules> verifierRules;
};

}  // namespace digitalsignatures::sign
