/*
 * Groups six optional rule sets, each held by value in its own member. A tag number read from the
 * encoding goes through getTag to a TAG constant, and parse uses that constant to choose the
 * member to fill. The setters give a second way in, and passing an absent optional clears a
 * member.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/AlgorithmConstraintSet.hpp"
#include "digitalsignatures/sign/AttributeTrustCondition.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"
#include "digitalsignatures/sign/SignerAndVerifierRules.hpp"
#include "digitalsignatures/sign/SigningCertTrustCondition.hpp"
#include "digitalsignatures/sign/TimestampTrustCondition.hpp"

namespace digitalsignatures::sign {

// The rules that hold for every commitment type, each an optional tagged component.
class CommonRules : public ASN1Object {
public:
    // The position of a constant is its tag number in the encoding, from signerAndVeriferRules at
    // 0 to signPolExtensions at 5. A constant inserted in the middle would shift the numbers after
    // it and send components to the wrong member.
    enum class TAG {
        signerAndVeriferRules,
        signingCertTrustCondition,
        timeStampTrustCondition,
        attributeTrustCondition,
        algorithmConstraintSet,
        signPolExtensions,
    };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 6 is the number of TAG constants and has to grow with the enum; parse then needs a case
    // for the new constant too.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 6>(value); }

    CommonRules() = default;

    // Members are not cleared first, so a component missing from the element keeps the value it
    // had. Parse into a new object when absence matters.
    void parse(const platform::der::Element& element) override;

    const std::optional<AlgorithmConstraintSet>& getAlgorithmConstraintSet() const { return algorithmConstraintSet; }
    const std::optional<AttributeTrustCondition>& getAttributeTrustCondition() const { return attributeTrustCondition; }
    const std::optional<SignPolExtensions>& getSignPolExtensions() const { return signPolExtensions; }
    const std::optional<SignerAndVerifierRules>& getSignerAndVeriferRules() const { return signerAndVeriferRules; }
    const std::optional<SigningCertTrustCondition>& getSigningCertTrustCondition() const { return signingCertTrustCondition; }
    const std::optional<TimestampTrustCondition>& getTimeStampTrustCondition() const { return timeStampTrustCondition; }
    void setAlgorithmConstraintSet(std::optional<AlgorithmConstraintSet> v) { algorithmConstraintSet = std::move(v); }
    void setAttributeTrustCondition(std::optional<AttributeTrustCondition> v) { attributeTrustCondition = std::move(v); }
    void setSignPolExtensions(std::optional<SignPolExtensions> v) { signPolExtensions = std::move(v); }
    void setSignerAndVeriferRules(std::optional<SignerAndVerifierRules> v) { signerAndVeriferRules = std::move(v); }
    void setSigningCertTrustCondition(std::optional<SigningCertTrustCondition> v) { signingCertTrustCondition = std::move(v); }
    void setTimeStampTrustCondition(std::optional<TimestampTrustCondition> v) { timeStampTrustCondition = std::move(v); }

private:
    std::optional<SignerAndVerifierRules> signerAndVeriferRules;
    std::optional<SigningCertTrustCondition> signingCertTrustCondition;
    std::optional<TimestampTrustCondition> timeStampTrustCondition;
    std::optional<AttributeTrustCondition> attributeTrustCondition;
    std::optional<AlgorithmConstraintSet> algorithmConstraintSet;
    std::optional<SignPolExtensions> signPolExtensions;
};

}  // namespace digitalsignatures::sign
