/*
 * Checks text padding, filling, removal and the stripping of CPF and CNPJ punctuation. Lengths are
 * counted in characters, so accented letters in UTF-8 take one place each. Texts already long
 * enough come back whole, and an empty fill or search text is refused with an exception.
 */
#include "utils/FormatString.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using utils::FormatString;

namespace {

// The number is the width to reach, not the count of signs to add: "7" to 3 gains two zeros.
// Negative widths behave like zero.
TEST(FormatString, Padding) {
    // got is computed while the table is built, which lets different functions share one loop.
    struct Case {
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {FormatString::zerosLeft("7", 3), "007"},
        {FormatString::zerosRight("7", 3), "700"},
        {FormatString::blanksLeft("ab", 4), "  ab"},
        {FormatString::blanksRight("ab", 4), "ab  "},
        {FormatString::blanksRight("ab", 1), "ab"},
        {FormatString::zerosLeft("abc", 3), "abc"},
        {FormatString::zerosLeft("abc", -2), "abc"},
        {FormatString::blanks(0), ""},
        {FormatString::blanks(-1), ""},
        {FormatString::blanks(3), "   "},
        // Characters, not bytes: "ç" is two bytes of UTF-8 but one character.
        {FormatString::blanksRight("aç", 3), "aç "},
        {FormatString::zerosLeft("é", 2), "0é"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatString, Fill) {
    // The fill is repeated whole until the length is reached, so 5 with "ab" takes three copies
    // and gives six characters.
    EXPECT_EQ(FormatString::fillWithCharacter(5, "ab"), "ababab");
    EXPECT_EQ(FormatString::fillWithCharacter(3, "-"), "---");
    EXPECT_EQ(FormatString::fillWithCharacter(0, "ab"), "");
    // An empty text could never reach the length.
    EXPECT_THROW(FormatString::fillWithCharacter(5, ""), std::invalid_argument);
}

// Each occurrence loses only its first character, and the search then finds matches formed further
// left. With "ab", "aab" becomes "ab" and then "b"; with "bc", "abcabc" becomes "acabc" and then
// "acac".
TEST(FormatString, Remove) {
    struct Case {
        const char* text;
        const char* what;
        const char* expected;
    };
    const Case cases[] = {
        {"abcabc", "bc", "acac"},
        {"a.b.c", ".", "abc"},
        {"abc", "x", "abc"},
        {"", ".", ""},
        // Deleting can make a new occurrence before the old one's place.
        {"aab", "ab", "b"},
        {"xaaab", "ab", "xb"},
        {"ção", "ç", "ão"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatString::remove(c.text, c.what), c.expected) << c.text << " - " << c.what;
    EXPECT_THROW(FormatString::remove("abc", ""), std::invalid_argument);
}

TEST(FormatString, UnFormat) {
    EXPECT_EQ(FormatString::unFormatCPF("123.456.789-09"), "12345678909");
    EXPECT_EQ(FormatString::unFormatCNPJ("11.222.333/0001-81"), "11222333000181");
    // The CPF version drops dots and dashes but not the slash, which only the CNPJ version
    // removes.
    EXPECT_EQ(FormatString::unFormatCPF("11.222.333/0001-81"), "11222333/000181");
    EXPECT_EQ(FormatString::unFormatCPF(std::nullopt), std::nullopt);
    EXPECT_EQ(FormatString::unFormatCNPJ(std::nullopt), std::nullopt);
}

}  // namespace
