/*
 * Escapes, classifies, repeats, rewrites and reverses UTF-8 text, keeping no state between calls.
 * The three character tests share one decoding loop and differ only in the ICU predicate they pass
 * to it. Both replace forms end in the same substitution loop; the stream form first brings every
 * line end to a single newline.
 */
#include "digitalsignatures/util/StringUtils.hpp"

#include <iterator>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "digitalsignatures/util/RandomGenerator.hpp"
#include "platform/Regex.hpp"
#include "platform/IoError.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::util {

namespace {

bool isBlank(std::optional<std::string_view> text) {
    if (!text) return true;
    for (char c : *text) {
        // Where char is signed, the bytes of multi-byte characters are negative; without the cast
        // they would count as blank.
        if (static_cast<unsigned char>(c) > 0x20) return false;
    }
    return true;
}

template <class Test>
bool everyCharacter(std::optional<std::string_view> text, Test test) {
    // This also turns away an absent text, so the dereferences below always have a value.
    if (isBlank(text)) return false;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text->data());
    const auto length = platform::narrow<std::int32_t>(text->size(), "text");
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT moves i past the character it decodes and gives a negative c for malformed
        // UTF-8, so such text fails the test whatever the predicate.
        if (c < 0 || !test(c)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> StringUtils::escapeHTML(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    std::string out;
    out.reserve(text->size());
    for (char c : *text) {
        std::string_view entity;
        // Every input character is looked up once and its entity goes straight to the output, so
        // the ampersand that starts an inserted entity is not escaped again.
        for (const auto& [from, to] : HTML_REPLACEMENT) {
            if (from == c) entity = to;
        }
        if (entity.empty()) {
            out.push_back(c);
        } else {
            out += entity;
        }
    }
    return out;
}

bool StringUtils::hasOnlyDigit(std::optional<std::string_view> text) {
    return everyCharacter(text, [](UChar32 c) { return u_isdigit(c) != 0; });
}

bool StringUtils::hasOnlyLetter(std::optional<std::string_view> text) {
    return everyCharacter(text, [](UChar32 c) { return u_isalpha(c) != 0; });
}

bool StringUtils::hasOnlyLetterOrDigit(std::optional<std::string_view> text) {
    return everyCharacter(text, [](UChar32 c) { return u_isalnum(c) != 0; });
}

std::string StringUtils::random(std::int32_t count) { return RandomGenerator(count).generate(); }

std::optional<std::string> StringUtils::repeat(std::optional<std::string_view> text, std::int32_t times) {
    if (isBlank(text)) return std::nullopt;
    std::string out;
    // This must come before the cast below: a negative count would turn into a huge unsigned size
    // for reserve.
    if (times <= 0) return out;
    out.reserve(text->size() * static_cast<std::size_t>(times));
    for (std::int32_t i = 0; i < times; ++i) out += *text;
    return out;
}

std::string StringUtils::replace(std::string_view text, const Replacements& replacements) {
    std::string current(text);
    for (const auto& [pattern, replacement] : replacements) {
        current = platform::Regex(pattern).replaceAll(current, replacement);
    }
    return current;
}

std::string StringUtils::replace(std::istream& input, const Replacements& replacements) {
    std::string all{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (input.bad()) throw platform::IoError("read failed");
    std::string lines;
    // The extra byte is for a last line without a line end, which gains one: "a\r\nb" becomes
    // "a\nb\n".
    lines.reserve(all.size() + 1);
    for (std::size_t i = 0; i < all.size();) {
        std::size_t end = all.find_first_of("\r\n", i);
        if (end == std::string::npos) end = all.size();
        lines.append(all, i, end - i);
        lines.push_back('\n');
        // Steps over the second half of a \r\n pair, which would otherwise yield an extra empty
        // line. In "a\r\nb" end goes from 1 to 2, so the next line starts at 3.
        if (end < all.size() && all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') ++end;
        i = end + 1;
    }
    return replace(lines, replacements);
}

// Only an absent text gives an absent result; a blank one is reversed like any other.
std::optional<std::string> StringUtils::reverse(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string out;
    out.reserve(text->size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text->data());
    auto i = platform::narrow<std::int32_t>(text->size(), "text");
    while (i > 0) {
        std::int32_t end = i;
        UChar32 c;
        // Moves i back to the start of the character that ends at end, so the bytes from i to end
        // are copied in their own order. For "aé" (3 bytes) i goes 3, 1, 0 and the result is "éa".
        U8_PREV(s, 0, i, c);
        (void)c;  // a malformed byte moves back by one and is kept as it is
        out.append(text->substr(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i)));
    }
    return out;
}

}  // namespace digitalsignatures::util
