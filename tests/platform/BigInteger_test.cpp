/*
 * Pins down an arbitrary-size signed integer by round trips: each table value goes from hex to
 * decimal, back from decimal to hex, and through two's complement bytes in both directions.
 * Further tests cover malformed digits, division that truncates, and subtraction in place. A
 * moved-from value must behave as an ordinary zero, both when read and as an operand.
 */
#include "platform/BigInteger.hpp"

#include <gtest/gtest.h>

#include "platform/NumberFormatError.hpp"

using platform::BigInteger;

TEST(BigInteger, TextForms) {
    struct Case {
        const char* hex;
        const char* decimal;
        // Big-endian and as short as the sign allows: 255 needs a leading 00 because ff alone
        // would read as -1, while -128 fits in the single octet 80.
        std::vector<std::uint8_t> twos;
    };
    const Case cases[] = {
        {"0", "0", {0x00}},
        {"ff", "255", {0x00, 0xff}},
        {"7f", "127", {0x7f}},
        {"-80", "-128", {0x80}},
        {"-81", "-129", {0xff, 0x7f}},
        {"123456789abcdef0123456789", "90144042682896311822508713865", {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decimal);
        const auto fromHex = BigInteger::fromHex(c.hex);
        EXPECT_EQ(fromHex.toDecimal(), c.decimal);
        EXPECT_EQ(BigInteger::fromDecimal(c.decimal).toHex(), c.hex);
        EXPECT_EQ(fromHex.toTwosComplement(), c.twos);
        EXPECT_EQ(BigInteger::fromTwosComplement(c.twos), fromHex);
    }
    EXPECT_EQ(BigInteger::fromHex("000F").toHex(), "f");
    // The magnitude 2^63 has no int64_t form, so it cannot be had by negating the argument as a
    // signed value.
    EXPECT_EQ(BigInteger(INT64_MIN).toDecimal(), "-9223372036854775808");
    EXPECT_LT(BigInteger(-1), BigInteger(0));
    EXPECT_EQ(BigInteger(-5).signum(), -1);
}

TEST(BigInteger, RejectsNonDigits) {
    // A lone minus sign has no digits, blanks are not skipped, and a 0x prefix is not part of the
    // hex form.
    for (const char* bad : {"", "-", "12a", " 1", "1 "}) EXPECT_THROW(BigInteger::fromDecimal(bad), platform::NumberFormatError) << bad;
    for (const char* bad : {"", "g", "0x1f", "1-"}) EXPECT_THROW(BigInteger::fromHex(bad), platform::NumberFormatError) << bad;
}

TEST(BigInteger, MovedFromReadsAsZeroAndTakesANewValue) {
    BigInteger a = BigInteger::fromHex("ff");
    BigInteger b(std::move(a));
    EXPECT_EQ(b.toDecimal(), "255");
    EXPECT_EQ(a.toDecimal(), "0");  // NOLINT(bugprone-use-after-move): the state under test
    EXPECT_EQ(a.signum(), 0);
    EXPECT_EQ(a, BigInteger());
    EXPECT_EQ(BigInteger(a).toHex(), "0");
    EXPECT_EQ(a.toTwosComplement(), std::vector<std::uint8_t>{0x00});
    a = b;
    EXPECT_EQ(a.toDecimal(), "255");
    BigInteger c;
    c = std::move(b);
    // The move left b at zero and c at 255, hence less.
    EXPECT_EQ(b <=> c, std::strong_ordering::less);  // NOLINT(bugprone-use-after-move)
}

TEST(BigInteger, Arithmetic) {
    const auto big = BigInteger::fromDecimal("100891344545564193334812497256");
    const auto factor = BigInteger::fromDecimal("-12345678901234567890");
    EXPECT_EQ((big * factor).toDecimal(), "-1245572143673359164603995477854618626682970709840");
    EXPECT_EQ((big * factor) / factor, big);
    EXPECT_EQ((big - big).signum(), 0);
    EXPECT_EQ((BigInteger(3) - BigInteger(10)).toDecimal(), "-7");
    // Truncation toward zero, whatever the signs.
    EXPECT_EQ((BigInteger(7) / BigInteger(2)).toDecimal(), "3");
    EXPECT_EQ((BigInteger(-7) / BigInteger(2)).toDecimal(), "-3");
    EXPECT_EQ((BigInteger(7) / BigInteger(-2)).toDecimal(), "-3");
    // -0.5 truncates to zero, which must print without a minus sign.
    EXPECT_EQ((BigInteger(-1) / BigInteger(2)).toDecimal(), "0");
    EXPECT_THROW(BigInteger(1) / BigInteger(0), std::domain_error);
}

TEST(BigInteger, SubtractsInPlace) {
    // This is 2^64, so taking one away borrows through all 64 lower bits.
    auto n = BigInteger::fromDecimal("18446744073709551616");
    n -= BigInteger(1);
    EXPECT_EQ(n.toDecimal(), "18446744073709551615");
    // Both operands are one object, so the right side changes while the result is written.
    n -= n;
    EXPECT_EQ(n.signum(), 0);
}

TEST(BigInteger, ArithmeticOnMovedFromValues) {
    BigInteger a(5);
    BigInteger b = std::move(a);
    EXPECT_EQ((a - b).toDecimal(), "-5");  // NOLINT(bugprone-use-after-move): reads as zero
    EXPECT_EQ((a * b).signum(), 0);
    a -= BigInteger(2);
    EXPECT_EQ(a.toDecimal(), "-2");
    BigInteger c = std::move(b);
    EXPECT_THROW(c / b, std::domain_error);
}
