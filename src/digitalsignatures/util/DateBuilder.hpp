#pragma once
// A point in time on the local calendar, moved by days, hours, minutes,
// months or years (calls chain), with one field read or written at a time.
#include <cstdint>

#include "digitalsignatures/util/DateField.hpp"
#include "platform/LocalCalendar.hpp"

namespace digitalsignatures::util {

using platform::DateValue;

class DateBuilder {
public:
    DateBuilder();  // now
    explicit DateBuilder(std::int64_t millis);
    explicit DateBuilder(DateValue date);

    // A day keeps the local time of day (23 or 25 hours across a daylight-
    // saving change); an hour or minute is elapsed time; a month or year
    // clips the day to the target month (29 February + 1 year = 28 February).
    DateBuilder& addDays(std::int32_t amount);
    DateBuilder& addHours(std::int32_t amount);
    DateBuilder& addMinutes(std::int32_t amount);
    DateBuilder& addMonths(std::int32_t amount);
    DateBuilder& addYears(std::int32_t amount);
    // Always back, whatever the sign of amount.
    DateBuilder& removeDays(std::int32_t amount);
    DateBuilder& removeHours(std::int32_t amount);
    DateBuilder& removeMinutes(std::int32_t amount);
    DateBuilder& removeMonths(std::int32_t amount);
    DateBuilder& removeYears(std::int32_t amount);

    DateValue getDate() const;
    std::int32_t getValue(DateField field) const;
    // Stored without a range check; it carries over when next read (month 12
    // is January of the next year, day 0 the last day of the month before).
    // The day of week is read-only: std::invalid_argument "Cannot set
    // DAY_OF_WEEK value".
    void setValue(DateField field, std::int32_t value);
    bool isWeekend() const;

private:
    DateBuilder& move(std::int32_t calendarField, std::int32_t amount);
    DateBuilder& moveBack(std::int32_t calendarField, std::int32_t amount);

    platform::LocalCalendar calendar;
};

}  // namespace digitalsignatures::util
