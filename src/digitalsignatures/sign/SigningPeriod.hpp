#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/GeneralizedTime.hpp"

namespace digitalsignatures::sign {

// When signatures under a policy may be made.
class SigningPeriod : public ASN1Object {
public:
    SigningPeriod() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<GeneralizedTime>& getNotAfter() const { return notAfter; }
    const std::optional<GeneralizedTime>& getNotBefore() const { return notBefore; }
    void setNotAfter(std::optional<GeneralizedTime> v) { notAfter = std::move(v); }
    void setNotBefore(std::optional<GeneralizedTime> v) { notBefore = std::move(v); }

    // "<notBefore> - <notAfter>", the second part empty without notAfter.
    std::string toString() const;

private:
    std::optional<GeneralizedTime> notBefore;
    std::optional<GeneralizedTime> notAfter;
};

}  // namespace digitalsignatures::sign
