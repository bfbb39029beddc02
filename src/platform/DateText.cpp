#include "platform/DateText.hpp"

#include <cmath>
#include <memory>
#include <stdexcept>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// A fresh formatter per call: it then follows the current default zone.
std::unique_ptr<icu::SimpleDateFormat> formatter(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale& locale = icu::Locale::getDefault();
    auto format = std::make_unique<icu::SimpleDateFormat>(unicode(pattern), locale, status);
    if (U_FAILURE(status)) return nullptr;
    // Always the Gregorian calendar, whatever the locale's own calendar is.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), locale, status);
    if (U_FAILURE(status)) return nullptr;
    format->adoptCalendar(calendar.release());
    format->setLenient(true);
    return format;
}

}  // namespace

std::string formatDate(std::string_view pattern, DateValue when) {
    auto format = formatter(pattern);
    if (!format) throw std::invalid_argument("invalid date pattern: \"" + std::string(pattern) + "\"");
    icu::UnicodeString out;
    format->format(static_cast<UDate>(when.time_since_epoch().count()), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<DateValue> parseDateLenient(std::string_view pattern, std::string_view text) {
    auto format = formatter(pattern);
    if (!format) return std::nullopt;
    icu::ParsePosition position(0);
    const UDate date = format->parse(unicode(text), position);
    if (position.getErrorIndex() >= 0 || position.getIndex() == 0 || !std::isfinite(date)) return std::nullopt;
    return DateValue(std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(date))));
}

}  // namespace platform
