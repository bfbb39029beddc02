/*
 * Wraps one mutable calendar that the add and remove methods shift in place, each returning the
 * same builder so that calls can be chained and take effect in the order written. Reads such as
 * getDate and isWeekend reflect the shifts made so far.
 */
#include "digitalsignatures/util/DateBuilder.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unicode/ucal.h>

namespace digitalsignatures::util {

DateBuilder::DateBuilder() : calendar(platform::LocalCalendar::now()) {}

DateBuilder::DateBuilder(std::int64_t millis) : calendar(DateValue(std::chrono::milliseconds(millis))) {}

DateBuilder::DateBuilder(DateValue date) : calendar(date) {}

// A zero amount leaves the calendar untouched. The sign is kept, so addDays(-2) goes back two
// days.
DateBuilder& DateBuilder::move(std::int32_t calendarField, std::int32_t amount) {
    if (amount != 0) calendar.add(calendarField, amount);
    return *this;
}

// Only the magnitude counts: 3 and -3 both move back by 3, so a remove method cannot move forward.
// For -2147483648 the magnitude 2147483648 exceeds 32 bits, but its negation fits again, which
// makes the narrowing below exact.
DateBuilder& DateBuilder::moveBack(std::int32_t calendarField, std::int32_t amount) {
    // The magnitude in 64 bits: the least 32-bit amount still moves back.
    std::int64_t back = -std::llabs(static_cast<std::int64_t>(amount));
    return move(calendarField, static_cast<std::int32_t>(back));
}

DateBuilder& DateBuilder::addDays(std::int32_t amount) { return move(UCAL_DAY_OF_YEAR, amount); }
DateBuilder& DateBuilder::addHours(std::int32_t amount) { return move(UCAL_HOUR_OF_DAY, amount); }
DateBuilder& DateBuilder::addMinutes(std::int32_t amount) { return move(UCAL_MINUTE, amount); }
DateBuilder& DateBuilder::addMonths(std::int32_t amount) { return move(UCAL_MONTH, amount); }
DateBuilder& DateBuilder::addYears(std::int32_t amount) { return move(UCAL_YEAR, amount); }
DateBuilder& DateBuilder::removeDays(std::int32_t amount) { return moveBack(UCAL_DAY_OF_YEAR, amount); }
DateBuilder& DateBuilder::removeHours(std::int32_t amount) { return moveBack(UCAL_HOUR_OF_DAY, amount); }
DateBuilder& DateBuilder::removeMinutes(std::int32_t amount) { return moveBack(UCAL_MINUTE, amount); }
DateBuilder& DateBuilder::removeMonths(std::int32_t amount) { return moveBack(UCAL_MONTH, amount); }
DateBuilder& DateBuilder::removeYears(std::int32_t amount) { return moveBack(UCAL_YEAR, amount); }

DateValue DateBuilder::getDate() const { return calendar.time(); }

std::int32_t DateBuilder::getValue(DateField field) const { return calendar.get(getCalendarField(field)); }

void DateBuilder::setValue(DateField field, std::int32_t value) {
    // Checked before the calendar is touched, so a refused field leaves the date as it was.
    if (isReadOnly(field)) {
        throw std::invalid_argument("Cannot set " + std::string(platform::enums::name(field)) + " value");
    }
    calendar.set(getCalendarField(field), value);
}

// The weekend is fixed as Saturday and Sunday, whatever the locale.
bool DateBuilder::isWeekend() const {
    std::int32_t day = calendar.get(UCAL_DAY_OF_WEEK);
    return day == UCAL_SATURDAY || day == UCAL_SUNDAY;
}

}  // namespace digitalsignatures::util
