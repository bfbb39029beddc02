/*
 * Checks the hex codec in both directions: bytes become lower-case digit pairs, and pairs of
 * either case become bytes again. Malformed text is split by cause, a non-digit raising a number
 * format error and a missing last digit an index error.
 */
#include "platform/codec/Hex.hpp"

#include <gtest/gtest.h>

#include "platform/IndexOutOfBoundsError.hpp"
#include "platform/NumberFormatError.hpp"

#include <stdexcept>

namespace hex = platform::hex;
using Bytes = std::vector<std::uint8_t>;

TEST(Hex, EncodesLowerCasePairs) {
    EXPECT_EQ(hex::encode(Bytes{0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
    EXPECT_EQ(hex::encode(Bytes{0x0A}), "0a");
    EXPECT_EQ(hex::encode(Bytes{}), "");
}

TEST(Hex, RoundTripsEveryByteInBothCases) {
    Bytes all(256);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const std::string text = hex::encode(all);
    EXPECT_EQ(hex::decode(text), all);
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(hex::decode(upper), all);
    EXPECT_EQ(hex::decode("000FA0ff"), (Bytes{0x00, 0x0F, 0xA0, 0xFF}));
}

TEST(Hex, RejectsAnythingButDigitPairs) {
    // " 0a" has three characters, yet its first pair " 0" already fails, so the odd length is not
    // reached.
    for (const char* bad : {"-1", "+f", "0x", " 0a", "0a  ", "0 a0", "zz", "0g", "\xC3\xA9"}) {
        EXPECT_THROW(hex::decode(bad), platform::NumberFormatError) << '"' << bad << '"';
    }
    EXPECT_THROW(hex::decode("abc"), platform::IndexOutOfBoundsError);
    EXPECT_THROW(hex::decode("a"), platform::IndexOutOfBoundsError);
    // Pairs are read from the start, so a bad early pair wins over an odd length.
    EXPECT_THROW(hex::decode("zz0"), platform::NumberFormatError);
}
