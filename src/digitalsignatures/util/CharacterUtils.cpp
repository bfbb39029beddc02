/*
 * Picks the first code point out of UTF-8 text, after ruling out absent and blank text.
 */
#include "digitalsignatures/util/CharacterUtils.hpp"
#include "platform/Narrow.hpp"

#include <cstdint>
#include <unicode/utf8.h>

namespace digitalsignatures::util {

std::optional<char32_t> CharacterUtils::getCharacter(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    bool blank = true;
    for (char c : *text) {
        // The cast matters where char is signed: bytes of non-ASCII characters would be negative
        // and count as blank.
        if (static_cast<unsigned char>(c) > 0x20) blank = false;
    }
    if (blank) return std::nullopt;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text->data());
    std::int32_t i = 0;
    UChar32 c;
    // Text that is not blank has at least one byte to read here. U8_NEXT sets c negative for a
    // malformed sequence.
    U8_NEXT(s, i, platform::narrow<std::int32_t>(text->size(), "text"), c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

}  // namespace digitalsignatures::util
