#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A point in time with millisecond precision.
using DateValue = std::chrono::sys_time<std::chrono::milliseconds>;

// Date text by UTS #35 pattern ("ddMMyyyy", "yyyy-MM-dd'T'HH:mm:ss.SSSZ") on
// ICU's Gregorian calendar, in ICU's default time zone and default locale
// (the process's local zone unless a caller changed ICU's default).

// Throws std::invalid_argument on a pattern ICU rejects.
std::string formatDate(std::string_view pattern, DateValue when);

// Lenient reading: a day or month beyond its range carries over ("31022000"
// is 2 March 2000). As with the classic date readers, text after the part
// that matched is ignored. Absent when nothing at the start of the text
// reads as a date, or when the pattern is rejected.
std::optional<DateValue> parseDateLenient(std::string_view pattern, std::string_view text);

}  // namespace platform
