#pragma once
// The calendar fields a DateBuilder reads and (except the day of week) writes.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::util {

enum class DateField { DAY_OF_MONTH, DAY_OF_WEEK, HOUR, MINUTE, MONTH, SECOND, YEAR };

struct DateFieldRow {
    DateField value;
    std::string_view name;
    std::int32_t calendarField;
    bool readOnly;
};

// The field's calendar number (5 day of month, 7 day of week, 11 hour of day,
// 12 minute, 2 month 0-11, 13 second, 1 year).
std::int32_t getCalendarField(DateField field);
bool isReadOnly(DateField field);

}  // namespace digitalsignatures::util

template <>
struct platform::EnumRows<digitalsignatures::util::DateField> {
    using F = digitalsignatures::util::DateField;
    static constexpr std::array<digitalsignatures::util::DateFieldRow, 7> rows{{
        {F::DAY_OF_MONTH, "DAY_OF_MONTH", 5, false},
        {F::DAY_OF_WEEK, "DAY_OF_WEEK", 7, true},
        {F::HOUR, "HOUR", 11, false},
        {F::MINUTE, "MINUTE", 12, false},
        {F::MONTH, "MONTH", 2, false},
        {F::SECOND, "SECOND", 13, false},
        {F::YEAR, "YEAR", 1, false},
    }};
};

namespace digitalsignatures::util {

inline std::int32_t getCalendarField(DateField field) { return platform::enums::row(field).calendarField; }
inline bool isReadOnly(DateField field) { return platform::enums::row(field).readOnly; }

}  // namespace digitalsignatures::util
