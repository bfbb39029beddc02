/*
 * Checks byte-wise text helpers with a table of trims and with direct case comparisons, in which
 * bytes above 0x7F must come through unchanged.
 */
#include "platform/Ascii.hpp"

#include <gtest/gtest.h>

namespace ascii = platform::ascii;

TEST(Ascii, TrimCutsEverythingAtOrBelowSpaceAndNothingElse) {
    struct Case {
        std::string_view in;
        std::string_view trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\x01" "a b\x1f", "a b"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // U+00A0 is no blank here, as in Java's trim
        {"x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ascii::trim(c.in), c.trimmed) << c.in;
        // Blankness is tied to trimming: a text is blank exactly when trimming leaves nothing, so
        // the empty text is blank too.
        EXPECT_EQ(ascii::isBlank(c.in), c.trimmed.empty()) << c.in;
    }
}

TEST(Ascii, CaseIgnoresOnlyAsciiLetters) {
    EXPECT_TRUE(ascii::equalsIgnoreCase("SHA256withRSA", "sha256WITHrsa"));
    EXPECT_FALSE(ascii::equalsIgnoreCase("\xC3\xA9", "\xC3\x89"));  // é and É: not ASCII
    EXPECT_FALSE(ascii::equalsIgnoreCase("a", "ab"));
    EXPECT_EQ(ascii::toUpper("windows \xC3\xA9"), "WINDOWS \xC3\xA9");
    EXPECT_EQ(ascii::toLower("0A1F"), "0a1f");
}
