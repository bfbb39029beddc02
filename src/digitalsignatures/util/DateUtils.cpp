#include "digitalsignatures/util/DateUtils.hpp"

#include "digitalsignatures/util/ConditionUtils.hpp"
#include "platform/LocalCalendar.hpp"
#include "platform/ParseError.hpp"

namespace digitalsignatures::util {

namespace {

struct Span {
    platform::LocalDate earlier;
    platform::LocalDate later;
};

Span span(DateValue date1, DateValue date2) {
    if (date1 > date2) std::swap(date1, date2);
    const auto dates = platform::localDates(date1, date2);
    return Span{dates[0], dates[1]};
}

std::optional<DateValue> read(std::optional<std::string_view> text, std::string_view pattern,
                              std::string_view localeTag) {
    // Has to come first: the lines below dereference text.
    if (ConditionUtils::isEmpty(text)) return std::nullopt;
    platform::DateParse parsed = platform::parseDate(pattern, *text, localeTag);
    if (!parsed.value) {
        throw platform::ParseError("Unparseable date: \"" + std::string(*text) + "\"", std::string(*text),
                                       parsed.errorIndex);
    }
    return parsed.value;
}

}  // namespace

std::int64_t DateUtils::diffDays(DateValue date1, DateValue date2) {
    const Span s = span(date1, date2);
    return s.later.day - s.earlier.day;
}

std::int64_t DateUtils::diffHours(DateValue date1, DateValue date2) {
    const Span s = span(date1, date2);
    return (s.later.day - s.earlier.day) * 24 + s.later.hourOfDay - s.earlier.hourOfDay;
}

std::int64_t DateUtils::diffMonths(DateValue date1, DateValue date2) {
    const Span s = span(date1, date2);
    const std::int64_t years = std::int64_t{s.later.extendedYear} - s.earlier.extendedYear;
    return years * 12 + s.later.month - s.earlier.month;
}

// The division drops the remainder: 11 months give 0, while 31 March 2019 to 1 March 2020 is 12
// months and so 1.
std::int64_t DateUtils::diffYears(DateValue date1, DateValue date2) { return diffMonths(date1, date2) / 12; }

std::optional<std::string> DateUtils::format(std::optional<DateValue> date) {
    return format(date, DATE_FORMAT_PATTERN, {});
}

std::optional<std::string> DateUtils::format(std::optional<DateValue> date, std::string_view pattern) {
    return format(date, pattern, {});
}

std::optional<std::string> DateUtils::format(std::optional<DateValue> date, std::string_view pattern,
                                             std::string_view localeTag) {
    if (!date) return std::nullopt;
    return platform::formatDate(pattern, *date, localeTag);
}

std::optional<std::string> DateUtils::formatRFC2822(std::optional<DateValue> date) {
    // The fixed locale keeps the month names and AM/PM independent of the default locale;
    // parseRFC2822 must use the same pair to read them back.
    return format(date, RFC2822_PATTERN, RFC2822_LOCALE);
}

std::optional<DateValue> DateUtils::parse(std::optional<std::string_view> text) {
    return read(text, DATE_FORMAT_PATTERN, {});
}

std::optional<DateValue> DateUtils::parse(std::optional<std::string_view> text, std::string_view pattern) {
    return read(text, pattern, {});
}

std::optional<DateValue> DateUtils::parse(std::optional<std::string_view> text, std::string_view pattern,
                                          std::string_view localeTag) {
    return read(text, pattern, localeTag);
}

std::optional<DateValue> DateUtils::parseRFC2822(std::optional<std::string_view> text) {
    return read(text, RFC2822_PATTERN, RFC2822_LOCALE);
}

}  // namespace digitalsignatures::util
