#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "platform/DateText.hpp"

namespace digitalsignatures::sign::policy::icpb {

// A GeneralizedTime or a UTCTime; any other element leaves the time absent.
class Time : public ASN1Object {
public:
    Time() = default;

    // A time whose text does not read fails.
    void parse(const platform::der::Element& element) override;

    const std::optional<platform::DateValue>& getTime() const { return time; }
    void setTime(std::optional<platform::DateValue> v) { time = v; }

private:
    std::optional<platform::DateValue> time;
};

}  // namespace digitalsignatures::sign::policy::icpb
