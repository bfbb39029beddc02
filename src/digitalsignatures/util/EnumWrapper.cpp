/*
 * Maps letter case through ICU, going from UTF-8 to UTF-16 and back.
 */
#include "digitalsignatures/util/EnumWrapper.hpp"
#include "platform/Narrow.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace digitalsignatures::util::detail {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    // ICU takes the length as a 32-bit number, hence the narrowing.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), platform::narrow<std::int32_t>(text.size(), "text")));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string toLowerCase(std::string_view text) {
    // The locale matters even for ASCII names: under a Turkish default, "MINUTE" gets a dotless ı.
    return toUtf8(fromUtf8(text).toLower(icu::Locale::getDefault()));
}

std::string toUpperCase(std::string_view text) {
    return toUtf8(fromUtf8(text).toUpper(icu::Locale::getDefault()));
}

}  // namespace digitalsignatures::util::detail
