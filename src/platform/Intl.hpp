#pragma once
// Small glue for ICU: failures as exceptions, UTF-8 <-> UTF-16 text, and
// offsets into the caller's UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "platform/Exception.hpp"

namespace platform::intl {

class IcuError : public platform::Exception {
public:
    IcuError(std::string_view function, UErrorCode status);
    UErrorCode status() const noexcept { return status_; }

private:
    UErrorCode status_;
};

// Throws IcuError(function) when status is a failure.
void check(UErrorCode status, std::string_view function);
// The same, but a malformed pattern (a syntax error) is an invalid argument.
void checkPattern(UErrorCode status, std::string_view function, std::string_view pattern);

icu::UnicodeString fromUtf8(std::string_view text);
std::string toUtf8(const icu::UnicodeString& text);
// Bytes read as UTF-8 text, each malformed sequence replaced by U+FFFD, so
// the result is always valid UTF-8.
std::string sanitizedUtf8(std::span<const std::uint8_t> bytes);

// The byte offset in utf8 of the UTF-16 index utf16Index of its conversion.
std::size_t utf8Offset(std::string_view utf8, std::int32_t utf16Index);

// A locale from a language tag ("pt-BR", "en-US") or the classic name
// ("pt_BR"); a malformed one is an invalid argument.
icu::Locale localeOf(std::string_view languageTag);

// ICU's default time zone, looked at anew on every call (callers and tests
// change it), as this thread keeps a copy of it. A zone ICU does not know is
// GMT, as the JDK takes one. `key` names the zone among those this thread
// has seen, for the keys of objects prepared in it.
struct LocalZone {
    std::shared_ptr<const icu::TimeZone> zone;
    std::uint32_t key;
};
LocalZone localZone();

}  // namespace platform::intl
