/*
 * Translates between ICU's conventions and the library's: status codes become exceptions, UTF-8
 * text becomes UTF-16 and back, and language tags become locales. The conversions depend on each
 * other, since utf8Offset must count malformed bytes exactly as fromUtf8 replaces them. The
 * default time zone goes through a short per-thread list, so an unchanged zone gives the same copy
 * and key on repeated calls. That list needs no lock, but its keys mean nothing on another thread.
 */
#include "platform/Intl.hpp"
#include "platform/Narrow.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <unicode/ucal.h>
#include <unicode/utf8.h>
#include <unicode/utf16.h>

namespace platform::intl {

IcuError::IcuError(std::string_view function, UErrorCode status)
    : Exception(std::string(function) + " failed: " + u_errorName(status)), status_(status) {}

// ICU's warnings count as success and pass; only real error codes throw.
void check(UErrorCode status, std::string_view function) {
    if (U_FAILURE(status)) throw IcuError(function, status);
}

void checkPattern(UErrorCode status, std::string_view function, std::string_view pattern) {
    if (U_SUCCESS(status)) return;
    // Both ranges include their start and exclude their limit. Other failures, such as exhausted
    // memory, do not blame the pattern and stay IcuError.
    if ((status >= U_PARSE_ERROR_START && status < U_PARSE_ERROR_LIMIT) ||
        (status >= U_FMT_PARSE_ERROR_START && status < U_FMT_PARSE_ERROR_LIMIT) ||
        status == U_ILLEGAL_ARGUMENT_ERROR || status == U_INVALID_FORMAT_ERROR) {
        throw std::invalid_argument("Malformed pattern \"" + std::string(pattern) + "\"");
    }
    throw IcuError(function, status);
}

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), narrow<std::int32_t>(text.size(), "text")));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string sanitizedUtf8(std::span<const std::uint8_t> bytes) {
    return toUtf8(fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::size_t utf8Offset(std::string_view utf8, std::int32_t utf16Index) {
    // Walks the text the way fromUtf8 converts it: each ill-formed sequence
    // became one U+FFFD.
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    auto length = narrow<std::int32_t>(utf8.size(), "text");
    std::int32_t i = 0, units = 0;
    // For "aé😀b", index 4 passes 1 + 1 + 2 units and returns byte 1 + 2 + 4 = 7. Index 3 falls
    // inside the surrogate pair and also returns 7; an index past the end returns the text's
    // length.
    while (i < length && units < utf16Index) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        units += c < 0 ? 1 : U16_LENGTH(c);
    }
    return static_cast<std::size_t>(i);
}

icu::Locale localeOf(std::string_view languageTag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(languageTag.data(), narrow<std::int32_t>(languageTag.size(), "language tag")), status);
    if (U_SUCCESS(status) && !locale.isBogus()) return locale;
    // Also the classic "pt_BR" form.
    const bool classic = !languageTag.empty() && std::all_of(languageTag.begin(), languageTag.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (classic) {
        // createCanonical takes a terminated C string, which a string_view does not promise, hence
        // the copy.
        locale = icu::Locale::createCanonical(std::string(languageTag).c_str());
        if (!locale.isBogus()) return locale;
    }
    throw std::invalid_argument("Malformed locale \"" + std::string(languageTag) + "\"");
}

namespace {

// A zone ICU cannot name, without offset or seasons (an unknown id, a TZ
// setting ICU could not read), takes GMT's rules and names: the JDK reads
// an unknown id so.
std::shared_ptr<const icu::TimeZone> effectiveZone(const icu::TimeZone& zone) {
    icu::UnicodeString id, canonical;
    zone.getID(id);
    UErrorCode status = U_ZERO_ERROR;
    UBool system = false;
    icu::TimeZone::getCanonicalID(id, canonical, system, status);
    const bool unknown = U_FAILURE(status) || id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID, -1, US_INV);
    if (unknown && zone.getRawOffset() == 0 && !zone.useDaylightTime()) {
        // ICU owns the GMT object, so the shared_ptr must hold a clone of it.
        return std::shared_ptr<const icu::TimeZone>(icu::TimeZone::getGMT()->clone());
    }
    return std::shared_ptr<const icu::TimeZone>(zone.clone());
}

struct SeenZone {
    // Lookups compare with this one: `effective` may be GMT standing in for an unknown zone and
    // would not match the default read next time.
    std::unique_ptr<icu::TimeZone> asRead;  // ICU's default as it was
    std::shared_ptr<const icu::TimeZone> effective;
    std::uint32_t key;
};

// The zones this thread saw last, the current one first.
thread_local std::vector<SeenZone> seenZones;
// Not wound back when an entry is dropped, so a zone that returns after eviction gets a new key.
thread_local std::uint32_t nextZoneKey = 0;
constexpr std::size_t kSeenZones = 8;

}  // namespace

LocalZone localZone() {
    std::unique_ptr<icu::TimeZone> now(icu::TimeZone::createDefault());
    if (!now) throw std::bad_alloc();
    auto& seen = seenZones;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (*seen[i].asRead == *now) {
            // Moves the match to the front and keeps the others in order: with i = 2, A B C D
            // becomes C A B D.
            if (i != 0) std::rotate(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(i),
                                    seen.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return {seen.front().effective, seen.front().key};
        }
    }
    // The last entry is the one unused for longest. Zones already handed out survive its removal
    // through their shared_ptr.
    if (seen.size() >= kSeenZones) seen.pop_back();
    auto effective = effectiveZone(*now);
    seen.insert(seen.begin(), SeenZone{std::move(now), std::move(effective), nextZoneKey++});
    return {seen.front().effective, seen.front().key};
}

}  // namespace platform::intl
