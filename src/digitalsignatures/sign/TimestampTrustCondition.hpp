/*
 * Holds the conditions for trusting time-stamp authorities: trust trees, revocation requirements,
 * name constraints and two time spans. Each field is optional on its own, and parse uses TAG to
 * decide which one an element belongs to.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CertRevReq.hpp"
#include "digitalsignatures/sign/CertificateTrustTrees.hpp"
#include "digitalsignatures/sign/DeltaTime.hpp"
#include "digitalsignatures/sign/NameConstraints.hpp"

namespace digitalsignatures::sign {

// The trust conditions of time-stamp authorities.
class TimestampTrustCondition : public ASN1Object {
public:
    // An enumerator's position is its tag number, from 0 for ttsCertificateTrustTrees to 4 for
    // signatureTimestampDelay. Inserting or moving one changes how existing policies are read.
    enum class TAG { ttsCertificateTrustTrees, ttsRevReq, ttsNameConstraints, cautionPeriod, signatureTimestampDelay };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 5 is the number of enumerators and has to change with TAG.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 5>(value); }

    TimestampTrustCondition() = default;

    // Parsing into a used object can mix old and new fields, as a field absent from the input
    // keeps its old value.
    void parse(const platform::der::Element& element) override;

    const std::optional<DeltaTime>& getCautionPeriod() const { return cautionPeriod; }
    const std::optional<DeltaTime>& getSignatureTimestampDelay() const { return signatureTimestampDelay; }
    const std::optional<CertificateTrustTrees>& getTtsCertificateTrustTrees() const { return ttsCertificateTrustTrees; }
    const std::optional<NameConstraints>& getTtsNameConstraints() const { return ttsNameConstraints; }
    const std::optional<CertRevReq>& getTtsRevReq() const { return ttsRevReq; }
    void setCautionPeriod(std::optional<DeltaTime> v) { cautionPeriod = std::move(v); }
    void setSignatureTimestampDelay(std::optional<DeltaTime> v) { signatureTimestampDelay = std::move(v); }
    void setTtsCertificateTrustTrees(std::optional<CertificateTrustTrees> v) { ttsCertificateTrustTrees = std::move(v); }
    void setTtsNameConstraints(std::optional<NameConstraints> v) { ttsNameConstraints = std::move(v); }
    void setTtsRevReq(std::optional<CertRevReq> v) { ttsRevReq = std::move(v); }

private:
    std::optional<CertificateTrustTrees> ttsCertificateTrustTrees;
    std::optional<CertRevReq> ttsRevReq;
    std::optional<NameConstraints> ttsNameConstraints;
    // Both spans have the same type, so only the tag, 3 here and 4 for the next field, tells them
    // apart in the input.
    std::optional<DeltaTime> cautionPeriod;
    std::optional<DeltaTime> signatureTimestampDelay;
};

}  // namespace digitalsignatures::sign
