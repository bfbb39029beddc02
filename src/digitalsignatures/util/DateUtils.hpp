#pragma once
// Date values against the local calendar: whole differences, and text by
// UTS #35 pattern ("dd/MM/yyyy" by default) in the local time zone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateText.hpp"

namespace digitalsignatures::util {

using platform::DateValue;

class DateUtils {
public:
    DateUtils() = delete;

    // Civil differences between the local dates, whatever the argument
    // order: calendar days; days × 24 plus the difference of the hours of day
    // (minutes play no part); 12 × years plus the difference of the months
    // (days play no part); whole years of that month count.
    static std::int64_t diffDays(DateValue date1, DateValue date2);
    static std::int64_t diffHours(DateValue date1, DateValue date2);
    static std::int64_t diffMonths(DateValue date1, DateValue date2);
    static std::int64_t diffYears(DateValue date1, DateValue date2);

    // Absent for an absent date, before the pattern is looked at. The locale
    // is a language tag ("pt-BR"); without one, the default locale. A
    // malformed pattern or tag is an invalid argument.
    static std::optional<std::string> format(std::optional<DateValue> date);
    static std::optional<std::string> format(std::optional<DateValue> date, std::string_view pattern);
    static std::optional<std::string> format(std::optional<DateValue> date, std::string_view pattern,
                                             std::string_view localeTag);
    // US-English medium date and time: "Mar 15, 2020 1:05:09 PM".
    static std::optional<std::string> formatRFC2822(std::optional<DateValue> date);

    // Absent for an absent or blank text, before the pattern is looked at;
    // otherwise the text as it stands is read leniently from its start (see
    // platform::parseDate) and platform::ParseError, with the index of
    // the failure, is raised when it does not match the pattern.
    static std::optional<DateValue> parse(std::optional<std::string_view> text);
    static std::optional<DateValue> parse(std::optional<std::string_view> text, std::string_view pattern);
    static std::optional<DateValue> parse(std::optional<std::string_view> text, std::string_view pattern,
                                          std::string_view localeTag);
    // Reads what formatRFC2822 writes.
    static std::optional<DateValue> parseRFC2822(std::optional<std::string_view> text);

private:
    static constexpr std::string_view DATE_FORMAT_PATTERN = "dd/MM/yyyy";
    static constexpr std::string_view RFC2822_PATTERN = "MMM d, yyyy h:mm:ss a";
    static constexpr std::string_view RFC2822_LOCALE = "en-US";
};

}  // namespace digitalsignatures::util
