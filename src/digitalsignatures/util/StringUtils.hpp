#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace digitalsignatures::util {

// Text helpers. Texts are UTF-8; "characters" are Unicode code points.
// Blank means absent, or empty once the characters up to U+0020 are cut from
// both ends; blank tests never change the text that is then worked on.
class StringUtils final {
public:
    StringUtils() = delete;

    // Regular-expression substitutions, applied in this order.
    using Replacements = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::array<std::pair<char, std::string_view>, 5> HTML_REPLACEMENT{{
        {'<', "&lt;"},
        {'>', "&gt;"},
        {'&', "&amp;"},
        {'\'', "&#039;"},
        {'"', "&quot;"},
    }};

    // Absent for a blank text.
    static std::optional<std::string> escapeHTML(std::optional<std::string_view> text);

    // False for a blank text; otherwise every character as passed must pass
    // (digits: category Nd; letters: Lu, Ll, Lt, Lm, Lo).
    static bool hasOnlyDigit(std::optional<std::string_view> text);
    static bool hasOnlyLetter(std::optional<std::string_view> text);
    static bool hasOnlyLetterOrDigit(std::optional<std::string_view> text);

    // `count` characters of A-Z, a-z, 0-9.
    static std::string random(std::int32_t count);

    // Absent for a blank text; empty for `times` of 0 or less.
    static std::optional<std::string> repeat(std::optional<std::string_view> text, std::int32_t times);

    // Each key is compiled as a Java-dialect pattern and every match replaced
    // by its value, a Java replacement template; later pairs see the output of
    // earlier ones. Throws platform::PatternSyntaxError / ReplacementError.
    static std::string replace(std::string_view text, const Replacements& replacements);
    // The input's lines (split at \n, \r\n or \r), each followed by "\n", then
    // as above. The stream is read to its end and not closed.
    static std::string replace(std::istream& input, const Replacements& replacements);

    // By characters, so that multi-byte characters stay intact.
    static std::optional<std::string> reverse(std::optional<std::string_view> text);
};

}  // namespace digitalsignatures::util
