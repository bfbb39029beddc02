#pragma once
// Date values as time-of-day text by UTS #35 pattern ("HH:mm:ss" by default)
// in the local time zone and default locale.
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateText.hpp"

namespace digitalsignatures::util {

class TimeUtils {
public:
    TimeUtils() = delete;

    // Absent for an absent date, before the pattern is looked at; a malformed
    // pattern is an invalid argument.
    static std::optional<std::string> format(std::optional<platform::DateValue> date);
    static std::optional<std::string> format(std::optional<platform::DateValue> date, std::string_view pattern);

    // Absent for an absent or blank text, before the pattern is looked at.
    // The text as it stands is read leniently (hour 25 is 01:00 the next
    // day); a pure time lands on 1 January 1970, local time. Text that does
    // not match raises platform::ParseError with the failing index.
    static std::optional<platform::DateValue> parse(std::optional<std::string_view> text);
    static std::optional<platform::DateValue> parse(std::optional<std::string_view> text, std::string_view pattern);

private:
    // The key a time-pattern setting would have; no setting is read, the one
    // pattern below serves both ways so that parse reads what format writes.
    static constexpr std::string_view TIME_FORMAT_PROPERTY = "format.time";
    static constexpr std::string_view TIME_FORMAT_PATTERN = "HH:mm:ss";
};

}  // namespace digitalsignatures::util
