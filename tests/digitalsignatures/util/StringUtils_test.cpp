/*
 * These tests fix the contracts of the text helpers: random strings, HTML escaping, character
 * classes, repeating, reversing, regex replacement and first-character lookup. Texts are UTF-8 and
 * are handled by code point, so several cases use multi-byte characters. Absent input gives an
 * absent result or false, but blank and empty input are treated differently from one function to
 * the next, and the cases spell out which applies where.
 */
#include "digitalsignatures/util/StringUtils.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "digitalsignatures/util/CharacterUtils.hpp"
#include "digitalsignatures/util/RandomGenerator.hpp"
#include "platform/Regex.hpp"

using digitalsignatures::util::CharacterUtils;
using digitalsignatures::util::RandomGenerator;
using digitalsignatures::util::StringUtils;
using P = RandomGenerator::RandomPattern;

namespace {
constexpr const char* kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
}

TEST(RandomGenerator, AlphabetsAndTable) {
    namespace enums = platform::enums;
    // The table test relies on this count: a ninth pattern would fail here until it gets a row in
    // the cases below.
    EXPECT_EQ(enums::values<P>().size(), 8u);
    // Lookup needs the exact spelling of the enumerator, so the name with one P resolves and the
    // one with two P's throws.
    EXPECT_EQ(enums::valueOf<P>("LETTER_UPERCASE"), P::LETTER_UPERCASE);
    EXPECT_THROW(enums::valueOf<P>("LETTER_UPPERCASE"), std::invalid_argument);
    struct Case {
        P pattern;
        std::size_t size;
    } cases[] = {{P::DIGITS, 10}, {P::HEX, 16}, {P::LETTER_UPERCASE, 26}, {P::LETTER_LOWERCASE, 26},
                 {P::LETTER, 52}, {P::LETTER_OR_DIGIT, 62}, {P::LETTER_OR_DIGIT_LOWERCASE, 36},
                 {P::LETTER_OR_DIGIT_UPERCASE, 36}};
    for (const auto& c : cases) {
        auto alphabet = RandomGenerator::getPattern(c.pattern);
        EXPECT_EQ(alphabet.size(), c.size) << enums::name(c.pattern);
        // A set drops repeats, so equal sizes prove that no character occurs twice; a repeated
        // character would be drawn more often than the others.
        EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), c.size) << enums::name(c.pattern);
    }
    EXPECT_EQ(RandomGenerator::getPattern(P::LETTER_OR_DIGIT).substr(0, 3), "ABC");
}

TEST(RandomGenerator, DrawsOnlyFromItsAlphabetAndReachesAllOfIt) {
    auto serial = RandomGenerator(32, P::DIGITS).generate();
    EXPECT_EQ(serial.size(), 32u);
    EXPECT_TRUE(StringUtils::hasOnlyDigit(serial));
    EXPECT_EQ(RandomGenerator(0).generate(), "");
    // A negative length counts as zero and does not throw.
    EXPECT_EQ(RandomGenerator(-3).generate(), "");

    // This makes 200 * 50 = 10000 draws from 26 letters, so with even draws the chance of missing
    // one letter is negligible. The set is sorted, so 26 distinct values running from 'a' to 'z'
    // must be the whole alphabet.
    std::set<char> seen;
    for (int i = 0; i < 200; ++i) {
        for (char c : RandomGenerator(50, P::LETTER_LOWERCASE).generate()) seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 26u);
    EXPECT_EQ(*seen.begin(), 'a');
    EXPECT_EQ(*seen.rbegin(), 'z');

    auto id = StringUtils::random(16);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_TRUE(StringUtils::hasOnlyLetterOrDigit(id));
    EXPECT_NE(StringUtils::random(32), StringUtils::random(32));  // back-to-back calls do not share a sequence
}

TEST(StringUtils, EscapeHtml) {
    EXPECT_EQ(StringUtils::escapeHTML("a<b"), "a&lt;b");
    EXPECT_EQ(StringUtils::escapeHTML("&"), "&amp;");
    // Surrounding spaces survive when the text has other content; only a wholly blank text yields
    // no result.
    EXPECT_EQ(StringUtils::escapeHTML(" <'\"> "), " &lt;&#039;&quot;&gt; ");
    // Existing entities are not recognised: the ampersand is escaped again, so escaping twice
    // changes the text twice.
    EXPECT_EQ(StringUtils::escapeHTML("&lt;"), "&amp;lt;");
    EXPECT_FALSE(StringUtils::escapeHTML("  \t"));
    EXPECT_FALSE(StringUtils::escapeHTML(std::nullopt));
}

// Each check demands that every character belongs to the class, so one trailing space turns "123 "
// into a failure for all three. Empty text fails too, although it holds no offending character.
// The mixed text "a1" passes only the combined check.
TEST(StringUtils, CharacterClassTests) {
    struct Case {
        const char* text;
        bool digit, letter, letterOrDigit;
    } cases[] = {
        {"123", true, false, true},
        {"123 ", false, false, false},
        {"", false, false, false},
        {"   ", false, false, false},
        {"\xD9\xA3\xD9\xA4", true, false, true},   // Arabic-Indic digits are Nd
        {"Jo\xC3\xA3o", false, true, true},        // João
        {"\xE6\x97\xA5\xE6\x9C\xAC", false, true, true},  // Lo
        {"a1", false, false, true},
        {"\xC2\xB2", false, false, false},         // superscript two is No, not Nd
        {"a\xFF", false, false, false},            // malformed byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::hasOnlyDigit(c.text), c.digit) << c.text;
        EXPECT_EQ(StringUtils::hasOnlyLetter(c.text), c.letter) << c.text;
        EXPECT_EQ(StringUtils::hasOnlyLetterOrDigit(c.text), c.letterOrDigit) << c.text;
    }
    EXPECT_FALSE(StringUtils::hasOnlyDigit(std::nullopt));
}

TEST(StringUtils, RepeatAndReverse) {
    EXPECT_EQ(StringUtils::repeat("ab", 3), "ababab");
    EXPECT_EQ(StringUtils::repeat("ab", 0), "");
    EXPECT_EQ(StringUtils::repeat("ab", -1), "");
    EXPECT_EQ(StringUtils::repeat(" a", 2), " a a");
    // Blank text gives no result, while " a" above keeps its leading space in each copy.
    EXPECT_FALSE(StringUtils::repeat("   ", 2));

    EXPECT_EQ(StringUtils::reverse("abc"), "cba");
    // Unlike repeat(), reverse() keeps empty text as empty text and returns nothing only for
    // absent input.
    EXPECT_EQ(StringUtils::reverse(""), "");
    EXPECT_FALSE(StringUtils::reverse(std::nullopt));
    // Reversal moves whole code points: the four bytes of the emoji and the two of é keep their
    // inner order. Reversing byte by byte would produce malformed UTF-8.
    EXPECT_EQ(StringUtils::reverse(std::string("a") + kEmoji + "\xC3\xA9"), std::string("\xC3\xA9") + kEmoji + "a");
}

TEST(StringUtils, ReplaceAppliesPairsInOrder) {
    EXPECT_EQ(StringUtils::replace("a-b-c", {{"-", "+"}}), "a+b+c");
    EXPECT_EQ(StringUtils::replace("a-b", {}), "a-b");
    // The second pair sees the output of the first.
    EXPECT_EQ(StringUtils::replace("abc", {{"a", "b"}, {"b", "c"}}), "ccc");
    // With the pairs swapped, "abc" first becomes "acc" and then "bcc", since the new b arrives
    // after the b rule has run.
    EXPECT_EQ(StringUtils::replace("abc", {{"b", "c"}, {"a", "b"}}), "bcc");
    EXPECT_EQ(StringUtils::replace("2024-05-01", {{"(\\d+)-(\\d+)-(\\d+)", "$3/$2/$1"}}), "01/05/2024");
    EXPECT_THROW(StringUtils::replace("x", {{"(", "y"}}), platform::PatternSyntaxError);
    // The pattern has no group, so $1 refers to nothing and the replacement itself is rejected.
    EXPECT_THROW(StringUtils::replace("x", {{"x", "$1"}}), platform::ReplacementError);
}

TEST(StringUtils, ReplaceOverAStreamReadsLines) {
    // CR LF, a lone CR and a lone LF each end one line. Every line is written back with a single
    // LF, so c-3 gains a terminator that the input lacked, while an empty stream has no lines and
    // yields an empty text.
    std::istringstream in("a-1\r\nb-2\rc-3");
    EXPECT_EQ(StringUtils::replace(in, {{"-", "="}}), "a=1\nb=2\nc=3\n");
    std::istringstream empty("");
    EXPECT_EQ(StringUtils::replace(empty, {{"x", "y"}}), "");
    std::istringstream blankLine("\n\n");
    EXPECT_EQ(StringUtils::replace(blankLine, {}), "\n\n");
}

TEST(CharacterUtils, FirstCharacterAndRanges) {
    // A leading space counts as the first character as long as the text is not entirely blank.
    EXPECT_EQ(CharacterUtils::getCharacter(" a"), U' ');
    EXPECT_EQ(CharacterUtils::getCharacter("\xC3\xA9x"), U'\u00E9');
    EXPECT_EQ(CharacterUtils::getCharacter(kEmoji), U'\U0001F600');
    EXPECT_FALSE(CharacterUtils::getCharacter("   "));
    EXPECT_FALSE(CharacterUtils::getCharacter(std::nullopt));

    // Both sides of each limit are tested: 7F is the last ASCII code point and FF the last in ISO
    // 8859-1.
    EXPECT_TRUE(CharacterUtils::isASCII(U'\u007F'));
    EXPECT_FALSE(CharacterUtils::isASCII(U'\u0080'));
    EXPECT_TRUE(CharacterUtils::isISO88591(U'\u00FF'));
    EXPECT_FALSE(CharacterUtils::isISO88591(U'\u0100'));
}
