/*
 * Checks random serials, UUIDs, bounded numbers, texts and bytes by drawing many and testing their
 * range, form and spread. The outcomes are random, but the counts are chosen so that a correct
 * generator practically never fails.
 */
#include "platform/Random.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/Regex.hpp"

namespace rnd = platform::random;
using platform::BigInteger;

TEST(Random, SerialsArePositiveWithinTheirBitsAndDistinct) {
    const BigInteger limit = BigInteger::fromHex("10000000000000000");  // 2^64
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        BigInteger serial = rnd::positive(64);
        ASSERT_EQ(serial.signum(), 1);
        ASSERT_LT(serial, limit);
        // DER INTEGER contents of a positive number never start with a set bit.
        ASSERT_EQ(serial.toTwosComplement().front() & 0x80, 0);
        seen.insert(serial.toHex());
    }
    // Among 1000 draws from about 2^64 values, a repeat has a chance of roughly 1 in 10^13.
    EXPECT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(rnd::positive(1), BigInteger(1));  // zero is never drawn
    // Nine bits do not fill two bytes, so the surplus bits must be cleared. Left in, they could
    // give values up to 65535.
    for (int i = 0; i < 50; ++i) EXPECT_LT(rnd::positive(9), BigInteger(512));
    EXPECT_THROW(rnd::positive(0), std::invalid_argument);
}

TEST(Random, UuidsAreVersionFourAndDistinct) {
    // The fixed 4 is the version digit, and 8, 9, a or b carries the variant bits.
    const platform::Regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = rnd::uuid();
        ASSERT_TRUE(form.matches(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Random, DrawsStayInRangeAndCoverIt) {
    std::set<std::uint64_t> below;
    for (int i = 0; i < 500; ++i) {
        auto v = rnd::below(7);
        ASSERT_LT(v, 7u);
        below.insert(v);
    }
    // Missing one of the seven values in 500 draws has a chance below 1 in 10^30.
    EXPECT_EQ(below.size(), 7u);
    EXPECT_EQ(rnd::below(1), 0u);
    EXPECT_THROW(rnd::below(0), std::invalid_argument);

    // An alphabet whose size does not divide 256 still reaches every letter.
    const std::string text = rnd::text(5000, "abc");
    EXPECT_EQ(text.size(), 5000u);
    // 256 is 3 * 85 + 1, so one byte value is left over when bytes are shared out evenly among
    // three letters.
    EXPECT_EQ(std::set<char>(text.begin(), text.end()), (std::set<char>{'a', 'b', 'c'}));
    EXPECT_EQ(rnd::text(0, "ab"), "");
    EXPECT_THROW(rnd::text(1, ""), std::invalid_argument);

    EXPECT_EQ(rnd::bytes(33).size(), 33u);
    EXPECT_NE(rnd::bytes(16), rnd::bytes(16));
}
