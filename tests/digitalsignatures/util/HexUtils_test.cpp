/*
 * Checks hex encoding and decoding, over strings and over byte vectors that hold the digits as
 * characters. Encoding keeps absent and empty input apart, while decoding turns absent, empty and
 * blank input alike into no value, so an empty vector does not survive a round trip.
 */
#include "digitalsignatures/util/HexUtils.hpp"

#include <gtest/gtest.h>

#include "platform/IndexOutOfBoundsError.hpp"
#include "platform/NumberFormatError.hpp"

#include <stdexcept>

using digitalsignatures::util::HexUtils;
using Bytes = std::vector<std::uint8_t>;

TEST(HexUtils, WritesLowerCasePairs) {
    EXPECT_EQ(HexUtils::toHexString(Bytes{0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
    EXPECT_EQ(HexUtils::toHexString(Bytes{}), "");
    EXPECT_EQ(HexUtils::toHexString(std::optional<Bytes>()), std::nullopt);
    EXPECT_EQ(HexUtils::toHex(Bytes{0x0A}), (Bytes{'0', 'a'}));
    EXPECT_EQ(HexUtils::toHex(std::optional<Bytes>()), std::nullopt);
}

TEST(HexUtils, ReadsPairsAndTreatsBlankAsAbsent) {
    EXPECT_EQ(HexUtils::fromHexString("000FA0ff"), (Bytes{0x00, 0x0F, 0xA0, 0xFF}));
    EXPECT_EQ(HexUtils::fromHexString("   "), std::nullopt);
    EXPECT_EQ(HexUtils::fromHexString(""), std::nullopt);
    EXPECT_EQ(HexUtils::fromHexString(std::nullopt), std::nullopt);
    EXPECT_EQ(HexUtils::fromHex(Bytes{'f', 'F'}), (Bytes{0xFF}));
    EXPECT_EQ(HexUtils::fromHex(Bytes{' ', '\n'}), std::nullopt);
    EXPECT_EQ(HexUtils::fromHex(std::optional<Bytes>()), std::nullopt);

    const Bytes all = [] {
        Bytes b(256);
        // The counter is an int because an 8-bit one would wrap at 255 and never reach 256.
        for (int i = 0; i < 256; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        return b;
    }();
    EXPECT_EQ(HexUtils::fromHex(HexUtils::toHex(all)), all);
}

// Both characters of a pair must be hex digits, so signs that a general number parser might accept
// are refused. An odd length fails differently: in "abc" the last 'c' has no partner, which is an
// index error.
TEST(HexUtils, RejectsWhatIsNotAByte) {
    EXPECT_THROW(HexUtils::fromHexString(" 0a"), platform::NumberFormatError);  // not trimmed
    EXPECT_THROW(HexUtils::fromHexString("-1"), platform::NumberFormatError);
    EXPECT_THROW(HexUtils::fromHexString("+f"), platform::NumberFormatError);
    EXPECT_THROW(HexUtils::fromHexString("0g"), platform::NumberFormatError);
    EXPECT_THROW(HexUtils::fromHexString("abc"), platform::IndexOutOfBoundsError);
}
