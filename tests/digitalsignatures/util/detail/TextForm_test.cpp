/*
 * Pins the exact text textForm gives for floating values, a small integer, characters, an empty
 * optional and pointers, each compared with a literal.
 */
#include "digitalsignatures/util/detail/TextForm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using digitalsignatures::util::detail::textForm;

namespace {

TEST(TextForm, FloatingValuesReadAsThePlatformPrintsThem) {
    // The table straddles both switches to exponent form: 0.001 and 9999999.0 stay plain, while
    // 0.0001 and 1e7 turn into 1.0E-4 and 1.0E7.
    const std::pair<double, const char*> doubles[] = {
        {1.0, "1.0"},          {-2.5, "-2.5"},         {0.001, "0.001"},        {0.0001, "1.0E-4"},
        {123456.789, "123456.789"}, {9999999.0, "9999999.0"}, {1e7, "1.0E7"}, {1.5e300, "1.5E300"},
        {0.1 + 0.2, "0.30000000000000004"}, {-0.0, "-0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : doubles) EXPECT_EQ(textForm(value), text) << text;
    // A float has to be shortened as a float: widened to double first, 0.1f would read
    // 0.10000000149011612.
    EXPECT_EQ(textForm(0.1f), "0.1");
    EXPECT_EQ(textForm(1e10f), "1.0E10");
}

TEST(TextForm, OtherValues) {
    EXPECT_EQ(textForm(std::int8_t{-5}), "-5");
    // One UTF-16 unit becomes two UTF-8 bytes.
    EXPECT_EQ(textForm(u'\u00e9'), "\xC3\xA9");
    EXPECT_EQ(textForm('x'), "x");
    EXPECT_EQ(textForm(std::optional<int>()), "null");
    EXPECT_EQ(textForm(static_cast<const char*>(nullptr)), "null");
    EXPECT_EQ(textForm(std::make_shared<std::string>("s")), "s");
}

}  // namespace
