#pragma once
// The local calendar: a lenient Gregorian calendar in the process's local
// time zone (ICU's default zone at construction) and default locale, copied
// from one the thread keeps for that zone and locale. Field
// numbers are the classic calendar ones (1 year, 2 month 0-11, 5 day of
// month, 6 day of year, 7 day of week 1 = Sunday, 11 hour of day, 12 minute,
// 13 second, 14 millisecond), which are also ICU's.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include <unicode/uversion.h>

#include "platform/DateText.hpp"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace platform {

class LocalCalendar {
public:
    explicit LocalCalendar(DateValue when);
    LocalCalendar(const LocalCalendar& other);
    LocalCalendar& operator=(const LocalCalendar& other);
    LocalCalendar(LocalCalendar&&) noexcept;
    LocalCalendar& operator=(LocalCalendar&&) noexcept;
    ~LocalCalendar();

    static LocalCalendar now();

    // Reads resolve pending writes first.
    DateValue time() const;
    void setTime(DateValue when);
    std::int32_t get(std::int32_t field) const;
    // Stored as is; out-of-range values carry over into larger fields when
    // the calendar is next read.
    void set(std::int32_t field, std::int32_t value);
    // Day fields keep the local time of day across offset changes, hour and
    // smaller fields move by elapsed time, month and year clip the day to
    // the target month's length.
    void add(std::int32_t field, std::int32_t amount);
    // Days since a fixed epoch of the local date (a Julian day number).
    std::int64_t localDay() const;

private:
    std::unique_ptr<icu::Calendar> calendar_;  // mutable state behind const reads
};

// The local fields of two instants that whole differences need, read
// without a calendar of the caller's own.
struct LocalDate {
    std::int64_t day;  // LocalCalendar::localDay()
    std::int32_t extendedYear;
    std::int32_t month;  // 0-11
    std::int32_t hourOfDay;
};
std::array<LocalDate, 2> localDates(DateValue first, DateValue second);

}  // namespace platform
