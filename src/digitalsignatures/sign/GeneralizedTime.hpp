#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "platform/DateText.hpp"

namespace digitalsignatures::sign {

// A GeneralizedTime; any other element leaves the date absent.
class GeneralizedTime : public ASN1Object {
public:
    GeneralizedTime() = default;

    // A GeneralizedTime whose text does not read fails.
    void parse(const platform::der::Element& element) override;

    const std::optional<platform::DateValue>& getDate() const { return date; }
    void setDate(std::optional<platform::DateValue> v) { date = v; }

private:
    std::optional<platform::DateValue> date;
};

// The platform's default text of a date, "null" when absent.
std::string dateText(const std::optional<platform::DateValue>& date);

}  // namespace digitalsignatures::sign
