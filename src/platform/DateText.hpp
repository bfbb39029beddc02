#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A point in time with millisecond precision.
using DateValue = std::chrono::sys_time<std::chrono::milliseconds>;

// Date text by UTS #35 pattern ("ddMMyyyy", "yyyy-MM-dd'T'HH:mm:ss.SSSZ") on
// ICU's Gregorian calendar, in ICU's default time zone and default locale
// (the process's local zone unless a caller changed ICU's default), looked
// at on every call. Formatters are prepared once per thread, pattern, locale
// and zone.

// Throws std::invalid_argument on a pattern ICU rejects.
std::string formatDate(std::string_view pattern, DateValue when);

// Lenient reading: a day or month beyond its range carries over ("31022000"
// is 2 March 2000). As with the classic date readers, text after the part
// that matched is ignored. Absent when nothing at the start of the text
// reads as a date, or when the pattern is rejected.
std::optional<DateValue> parseDateLenient(std::string_view pattern, std::string_view text);

// parseDateLenient("ddMMyyyy", text), read straight from the digits (no
// formatter, no calendar) when the text is eight ASCII digits of a day after
// 1582, where the calendar switched from Julian days: the usual birth date.
std::optional<DateValue> parseDayMonthYearLenient(std::string_view text);

// The same with a locale for names and markers, as a language tag ("pt-BR",
// "en-US"); the empty tag is the default locale. Pattern letters outside
// UTS #35 and unterminated quotes are invalid arguments. Letters keep the
// classic formatter's meaning: "S" counts milliseconds and "u" is the day of
// the week (Monday 1), both zero-padded to the letter count; "G", "a" and "Z"
// have one form whatever the count, names four letters or more are the full
// ones, and "XXXX" is refused.
std::string formatDate(std::string_view pattern, DateValue when, std::string_view localeTag);

// The platform's default text of a date ("Mon May 14 00:00:00 UTC 2018") as
// the JDK's Date.toString() writes it: English day and month, the time in
// the default zone, the zone's short name from the JDK's own table (BRT,
// BRST, CET, IST ...; made by scripts/JavaZoneNames.java), the year
// unpadded. A zone the JDK lacks shows its offset as GMT+hh:mm.
std::string defaultDateText(DateValue when);

// Outcome of reading date text: the value, or the byte index in the text at
// which reading failed.
struct DateParse {
    std::optional<DateValue> value;
    std::size_t errorIndex = 0;
};

// Lenient reading, element by element: blanks and tabs before each field are
// skipped, literal characters must match, numbers take the digits that are
// there (a field followed directly by another numeric field takes as many
// digits as its letter count), out-of-range values carry over, a two-digit
// year under "y" or "yy" falls in the hundred years starting 80 years ago,
// fields the pattern does not name are those of 1 January 1970 00:00:00.000
// local time, and text after the pattern is ignored. A malformed pattern is
// an invalid argument.
DateParse parseDate(std::string_view pattern, std::string_view text, std::string_view localeTag = {});

}  // namespace platform
