/*
 * Keeps a period as four independent 32-bit counts that change through their setters. Nothing
 * carries from one unit to the next: 90 seconds stays 90 seconds with 0 minutes.
 */
#pragma once
#include <cstdint>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// A period of time; not read.
class DeltaTime : public ASN1Object {
public:
    DeltaTime() = default;

    std::int32_t getDeltaDays() const { return deltaDays; }
    std::int32_t getDeltaHours() const { return deltaHours; }
    std::int32_t getDeltaMinutes() const { return deltaMinutes; }
    std::int32_t getDeltaSeconds() const { return deltaSeconds; }
    void setDeltaDays(std::int32_t v) { deltaDays = v; }
    void setDeltaHours(std::int32_t v) { deltaHours = v; }
    void setDeltaMinutes(std::int32_t v) { deltaMinutes = v; }
    void setDeltaSeconds(std::int32_t v) { deltaSeconds = v; }

private:
    // The counts start at zero, so a period that was never set looks the same as one of zero
    // length.
    std::int32_t deltaSeconds = 0;
    std::int32_t deltaMinutes = 0;
    std::int32_t deltaHours = 0;
    std::int32_t deltaDays = 0;
};

}  // namespace digitalsignatures::sign
