/*
 * Holds the parts of a policy's validation rules, each an optional that is empty until parse or a
 * setter fills it. Callers have to test a part before using it.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CommitmentRules.hpp"
#include "digitalsignatures/sign/CommonRules.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"
#include "digitalsignatures/sign/SigningPeriod.hpp"

namespace digitalsignatures::sign {

// The rules a signature under the policy follows.
class SignatureValidationPolicy : public ASN1Object {
public:
    SignatureValidationPolicy() = default;

    // Parts are replaced one after another in sequence order. If one throws, the earlier parts are
    // already new and the later ones still hold their old values.
    void parse(const platform::der::Element& element) override;

    // The getters return references into this object, so they must not outlive it.
    const std::optional<CommitmentRules>& getCommitmentRules() const { return commitmentRules; }
    const std::optional<CommonRules>& getCommonRules() const { return commonRules; }
    const std::optional<SignPolExtensions>& getSignPolExtensions() const { return signPolExtensions; }
    const std::optional<SigningPeriod>& getSigningPeriod() const { return signingPeriod; }
    void setCommitmentRules(std::optional<CommitmentRules> v) { commitmentRules = std::move(v); }
    void setCommonRules(std::optional<CommonRules> v) { commonRules = std::move(v); }
    void setSignPolExtensions(std::optional<SignPolExtensions> v) { signPolExtensions = std::move(v); }
    void setSigningPeriod(std::optional<SigningPeriod> v) { signingPeriod = std::move(v); }

private:
    std::optional<SigningPeriod> signingPeriod;
    std::optional<CommonRules> commonRules;
    std::optional<CommitmentRules> commitmentRules;
    std::optional<SignPolExtensions> signPolExtensions;
};

}  // namespace digitalsignatures::sign
