#pragma once
#include <optional>
#include <string_view>

namespace digitalsignatures::util {

class CharacterUtils final {
public:
    CharacterUtils() = delete;

    static constexpr char32_t MAX_ASCII_CHAR = 127;
    static constexpr char32_t MAX_ISO88591_CHAR = 255;

    // The first character of the text as passed (a leading blank included);
    // absent for a blank text. A malformed first byte gives U+FFFD.
    static std::optional<char32_t> getCharacter(std::optional<std::string_view> text);

    static constexpr bool isASCII(char32_t c) noexcept { return c <= MAX_ASCII_CHAR; }
    static constexpr bool isISO88591(char32_t c) noexcept { return c <= MAX_ISO88591_CHAR; }
};

}  // namespace digitalsignatures::util
