/*
 * Checks how text is turned into primitive values: blank input gives an absent value or the
 * caller's default, and other input is parsed strictly. The three tests cover blanks, successful
 * readings and refused text, where a default does not hide the error.
 */
#include "digitalsignatures/util/PrimitiveUtils.hpp"

#include <gtest/gtest.h>

#include "platform/NumberFormatError.hpp"

namespace {

using digitalsignatures::util::PrimitiveUtils;
using platform::NumberFormatError;

TEST(PrimitiveUtils, BlankGivesAbsentOrTheDefault) {
    // The three kinds of blank: no text, empty text and nothing but whitespace.
    for (std::optional<std::string_view> blank : {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
                                                  std::optional<std::string_view>{" \t\r\n"}}) {
        EXPECT_EQ(PrimitiveUtils::toBoolean(blank), std::nullopt);
        EXPECT_TRUE(PrimitiveUtils::toBoolean(blank, true));
        EXPECT_EQ(PrimitiveUtils::toCharacter(blank, u'z'), u'z');
        EXPECT_EQ(PrimitiveUtils::toByte(blank, std::int8_t{7}), 7);
        EXPECT_EQ(PrimitiveUtils::toShort(blank, std::int16_t{7}), 7);
        EXPECT_EQ(PrimitiveUtils::toInteger(blank, 7), 7);
        EXPECT_EQ(PrimitiveUtils::toLong(blank, 7), 7);
        EXPECT_EQ(PrimitiveUtils::toDouble(blank, 7.5), 7.5);
        EXPECT_EQ(PrimitiveUtils::toFloat(blank, 7.5f), 7.5f);
        EXPECT_EQ(PrimitiveUtils::toInteger(blank), std::nullopt);
    }
}

TEST(PrimitiveUtils, Readings) {
    EXPECT_EQ(PrimitiveUtils::toBoolean("TRUE"), true);
    EXPECT_EQ(PrimitiveUtils::toBoolean("tRuE", false), true);
    // Text is not trimmed for booleans, so the leading space makes this false. It is not blank
    // either, so a default would not apply.
    EXPECT_EQ(PrimitiveUtils::toBoolean(" true"), false);
    // Any other word reads as false; the default true is ignored because the text is not blank.
    EXPECT_EQ(PrimitiveUtils::toBoolean("yes", true), false);
    EXPECT_EQ(PrimitiveUtils::toCharacter(" x"), u' ');
    EXPECT_EQ(PrimitiveUtils::toCharacter("\xC3\xA7"), u'\u00E7');   // ç
    // The result is a single UTF-16 unit, so a character outside the basic plane gives only its
    // first half.
    EXPECT_EQ(PrimitiveUtils::toCharacter("\xF0\x9F\x98\x80"), u'\xD83D');  // lead unit of U+1F600
    EXPECT_EQ(PrimitiveUtils::toByte("-128"), -128);
    EXPECT_EQ(PrimitiveUtils::toShort("-32768", std::int16_t{0}), -32768);
    EXPECT_EQ(PrimitiveUtils::toInteger("+17", 0), 17);
    EXPECT_EQ(PrimitiveUtils::toLong("9223372036854775807"), 9223372036854775807);
    EXPECT_EQ(PrimitiveUtils::toDouble(" 2.5 ", 0.0), 2.5);
    EXPECT_EQ(PrimitiveUtils::toFloat("0.1"), 0.1f);
}

TEST(PrimitiveUtils, BadTextThrowsEvenWithADefault) {
    // 128 is one more than a signed byte holds.
    EXPECT_THROW(PrimitiveUtils::toByte("128", std::int8_t{0}), NumberFormatError);
    EXPECT_THROW(PrimitiveUtils::toInteger(" 1", 0), NumberFormatError);
    EXPECT_THROW(PrimitiveUtils::toLong("1L"), NumberFormatError);
    EXPECT_THROW(PrimitiveUtils::toDouble("1,5", 0.0), NumberFormatError);
    EXPECT_THROW(PrimitiveUtils::toShort("40000"), platform::Exception);  // a failure of outside data
}

}  // namespace
