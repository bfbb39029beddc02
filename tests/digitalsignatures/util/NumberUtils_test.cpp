/*
 * Checks NumberUtils from the outside: writing numbers with locale patterns, strict reading of
 * text, pattern parsing, byte conversion, random draws and roots. The tests that depend on
 * separators hold a LocaleGuard for as long as they format or parse, since the same pattern gives
 * "1.234,50" under pt_BR and "1,234.50" under en_US. Expected values are fixed texts taken case by
 * case, except for one seeded loop that compares doubles with their exact decimal expansion.
 * Absent or blank input has to come back as an empty optional, while malformed input has to throw,
 * and parse failures must also name the index where reading stopped.
 */
#include "digitalsignatures/util/NumberUtils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <set>
#include <thread>

#include "platform/NumberFormatError.hpp"
#include "platform/ParseError.hpp"
#include "support/IntlGuard.hpp"

namespace {

using digitalsignatures::util::NumberUtils;
using platform::BigDecimal;
using platform::BigInteger;
using platform::NumberFormatError;
using Number = NumberUtils::Number;

using testenv::LocaleGuard;

// The inner block ends the pt_BR guard before the en_US one begins, so the second half shows that
// the patterns are looked up per call and not kept from the first locale. Whole-number overloads
// write no fraction, while the floating ones write two digits.
TEST(NumberUtilsFormat, DefaultPatternsFollowTheLocale) {
    {
        LocaleGuard br("pt_BR");
        EXPECT_EQ(NumberUtils::format(1234.5), "1.234,50");
        EXPECT_EQ(NumberUtils::format(-1234567.0), "-1.234.567,00");
        EXPECT_EQ(NumberUtils::format(1234), "1.234");
        // The minimum has no positive counterpart in 64 bits, so an implementation that negated it
        // before writing the digits would overflow.
        EXPECT_EQ(NumberUtils::format(std::numeric_limits<std::int64_t>::min()), "-9.223.372.036.854.775.808");
        // The any-kind overload writes even whole numbers with the decimal pattern.
        EXPECT_EQ(NumberUtils::format(Number{std::int64_t{1234}}), "1.234,00");
        EXPECT_EQ(NumberUtils::format(1.5f), "1,50");
    }
    LocaleGuard us("en_US");
    EXPECT_EQ(NumberUtils::format(1234.5), "1,234.50");
    EXPECT_EQ(NumberUtils::format(1234), "1,234");
    EXPECT_EQ(NumberUtils::format(1234.5, "0.0#"), "1234.5");
    // The part after the semicolon is the negative form: its parentheses take the place of the
    // minus sign.
    EXPECT_EQ(NumberUtils::format(-1234.5, "#,##0.00;(#,##0.00)"), "(1,234.50)");
}

// Half-even on the exact binary value: 0.615 is really 0.61499999..., 2.675 is
// 2.67499999...; 0.125 and 0.375 are true ties.
TEST(NumberUtilsFormat, RoundsHalfEvenOnTheExactBinaryValue) {
    LocaleGuard br("pt_BR");
    struct Case {
        double value;
        const char* text;
    };
    // A tie goes to the even digit: 0.125 lies midway between 0.12 and 0.13 and gives 0,12, while
    // 0.375 gives 0,38. A negative value that rounds to zero keeps its sign, hence "-0,00".
    for (const Case& c : {Case{0.125, "0,12"}, Case{0.375, "0,38"}, Case{0.615, "0,61"}, Case{2.675, "2,67"},
                          Case{1.005, "1,00"}, Case{0.625, "0,62"}, Case{-0.615, "-0,61"}, Case{-0.001, "-0,00"},
                          Case{1e20, "100.000.000.000.000.000.000,00"}}) {
        EXPECT_EQ(NumberUtils::format(c.value), c.text) << c.value;
    }
    // Where the pattern shows more digits than the double needs, the short
    // form stands rather than the binary tail.
    EXPECT_EQ(NumberUtils::format(0.1, "0.00000000000000000000"), "0,10000000000000000000");
    // The exact binary value would round to 61%. The expected 62% comes from 61.5 after scaling by
    // 100, a tie that goes to the even 62.
    EXPECT_EQ(NumberUtils::format(0.615, "0%"), "62%");
}

// Where the shortest digits end in a 5 just at the place rounded away, the
// JDK's general path rounds the digits (a whole number up, a lone 5 below
// 10^-3 down); its fast path (groups of three, up to three fraction digits,
// never taken inside a message format) keeps to the binary value.
TEST(NumberUtilsFormat, TiesOnTheShortestDigitsAreTheJdks) {
    LocaleGuard br("pt_BR");
    // The same value gives two results: the double lies just above the tie and rounds up to 0,001
    // here, while the message variant below treats the digits as a lone 5 and rounds down to 0.
    EXPECT_EQ(NumberUtils::format(0.0005, "#,##0.###"), "0,001");  // 0.000500000000000000010...
    EXPECT_EQ(NumberUtils::formatInMessage(0.0005, "#,##0.###"), "0");
    EXPECT_EQ(NumberUtils::formatInMessage(-0.0005, "#,##0.###"), "-0");
    EXPECT_EQ(NumberUtils::format(0.00005, "0.0000"), "0,0000");
    EXPECT_EQ(NumberUtils::format(0.000015, "0.0000"), "0,0000");  // 1.49999...e-5: two digits, the binary value
    // Half-even would give 2E1 here, since 2 is even; a whole double rounds its tie up instead.
    // The last check of this test has the same 25 as an integer and does give 2E1.
    EXPECT_EQ(NumberUtils::format(25.0, "0E0"), "3E1");
    EXPECT_EQ(NumberUtils::format(9950.0, "0.0E0"), "1,0E4");
    EXPECT_EQ(NumberUtils::format(2.25, "0.0E0"), "2,2E0");  // an exact tie that is no whole number: half-even
    EXPECT_EQ(NumberUtils::formatInMessage(std::int64_t{25}, "0E0"), "2E1");  // integers round exactly
}

// Doubles round as their exact binary expansion does (written exactly as a
// decimal here), over values whose shortest digits end in a 5 where the
// pattern cuts them, and others.
TEST(NumberUtilsFormat, DoublesRoundAsTheirExactExpansion) {
    LocaleGuard us("en_US");
    // The fixed seed makes the values the same on each run, so a failure can be repeated.
    std::mt19937_64 random(34);
    for (int i = 0; i < 5000; ++i) {
        // Mostly a last 5; every third value any last digit.
        const std::int64_t digits = static_cast<std::int64_t>(random() % 10000000) * 10 + (i % 3 == 0 ? i % 10 : 5);
        const int exponent = static_cast<int>(random() % 9) + 1;
        // Going through text gives the double nearest to a short decimal, for example digits 12345
        // with exponent 3 give 12.345, whose last 5 falls where a two-digit pattern cuts.
        double value = std::stod(std::to_string(digits) + "e-" + std::to_string(exponent));
        if (random() % 2 == 0) value = -value;
        // Dividing by a power of two is exact, so real ties turn up too: 320 / 1024 is 0.3125, a
        // tie at three fraction digits.
        if (i % 7 == 0) value = static_cast<double>(digits) / 1024;  // dyadic: exact ties
        char exact[800];
        // No double has more than 767 significant decimal digits, so one digit before the point
        // and 766 after it write the value without loss. With sign, point and exponent this stays
        // below the 800 bytes of the buffer.
        std::snprintf(exact, sizeof exact, "%.766e", value);
        const Number expansion{BigDecimal::parse(exact)};
        for (const char* pattern : {"#,##0.###", "0.00", "0.0000"}) {
            // Below 10^-3 the other two patterns may follow the digits rather than the binary
            // value, so the expansion is no reference for them there. The grouped pattern is
            // compared for all values.
            if (std::string_view(pattern) != "#,##0.###" && std::fabs(value) < 1e-3) continue;  // the JDK's own ties
            ASSERT_EQ(NumberUtils::format(value, pattern), NumberUtils::format(expansion, pattern))
                << exact << " " << pattern;
        }
    }
}

TEST(NumberUtilsFormat, BigNumbersAreWrittenExactly) {
    LocaleGuard us("en_US");
    EXPECT_EQ(NumberUtils::format(BigInteger::fromDecimal("123456789012345678901234567890")),
              "123,456,789,012,345,678,901,234,567,890");
    EXPECT_EQ(NumberUtils::format(BigDecimal::parse("0.125")), "0.12");
    // As a decimal, 0.615 is a true tie and goes to the even 0.62, where the double of the same
    // text gives 0.61.
    EXPECT_EQ(NumberUtils::format(BigDecimal::parse("0.615")), "0.62");
    EXPECT_EQ(NumberUtils::format(BigDecimal::parse("-12345678901234567890.005")), "-12,345,678,901,234,567,890.00");
    EXPECT_EQ(NumberUtils::format(Number{BigInteger::fromDecimal("99999999999999999999")}, "0"), "99999999999999999999");
}

// An empty optional returns before the pattern is looked at: the unterminated quote does no harm
// in the first checks and throws in the later ones, where a value is present.
TEST(NumberUtilsFormat, AbsentValuesSkipThePattern) {
    EXPECT_EQ(NumberUtils::format(std::optional<std::int32_t>{}), std::nullopt);
    EXPECT_EQ(NumberUtils::format(std::optional<double>{}, "'unterminated"), std::nullopt);
    EXPECT_EQ(NumberUtils::format(std::optional<Number>{}, "'unterminated"), std::nullopt);
    LocaleGuard us("en_US");
    EXPECT_EQ(NumberUtils::format(std::optional<std::int8_t>{std::int8_t{-5}}), "-5");
    EXPECT_THROW(NumberUtils::format(1.0, "'unterminated"), std::invalid_argument);
    EXPECT_THROW(NumberUtils::format(std::optional<std::int16_t>{1}, "0.0.0"), std::invalid_argument);
}

// Blank and absent text both mean no value, but blanks around digits are an error. The limits of
// each width are read, and one step past them throws instead of wrapping.
TEST(NumberUtilsReaders, IntegerReadersAreStrict) {
    EXPECT_EQ(NumberUtils::getInteger("   "), std::nullopt);
    EXPECT_EQ(NumberUtils::getInteger(std::nullopt), std::nullopt);
    EXPECT_EQ(NumberUtils::getInteger("+42"), 42);
    EXPECT_EQ(NumberUtils::getInteger("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(NumberUtils::getByte("-128"), -128);
    EXPECT_EQ(NumberUtils::getShort("32767"), 32767);
    EXPECT_EQ(NumberUtils::getLong("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    for (const char* bad : {" 12", "12 ", "1.0", "+-1", "--1", "+", "0x10", "2147483648"}) {
        EXPECT_THROW(NumberUtils::getInteger(bad), NumberFormatError) << bad;
    }
    EXPECT_THROW(NumberUtils::getByte("128"), NumberFormatError);
    EXPECT_THROW(NumberUtils::getShort("-32769"), NumberFormatError);
    EXPECT_THROW(NumberUtils::getLong("9223372036854775808"), NumberFormatError);
}

TEST(NumberUtilsReaders, FloatingReadersSkipBlanks) {
    EXPECT_EQ(NumberUtils::getDouble(" 1.5\t"), 1.5);
    EXPECT_EQ(NumberUtils::getDouble("-.5e1"), -5.0);
    EXPECT_EQ(NumberUtils::getDouble("1."), 1.0);
    EXPECT_EQ(NumberUtils::getDouble("2d"), 2.0);
    EXPECT_EQ(NumberUtils::getDouble("0x1.8p1"), 3.0);
    // Out of range is no error for floating readers: too large becomes infinity and too small
    // becomes zero.
    EXPECT_EQ(NumberUtils::getDouble("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(NumberUtils::getDouble("-1e-400"), 0.0);
    // Needed beside the check above it, because -0.0 == 0.0 holds and equality alone would not
    // notice a lost sign.
    EXPECT_TRUE(std::signbit(*NumberUtils::getDouble("-1e-400")));
    EXPECT_TRUE(std::isnan(*NumberUtils::getDouble("NaN")));
    EXPECT_EQ(NumberUtils::getDouble("-Infinity"), -std::numeric_limits<double>::infinity());
    // Rounded straight to 32 bits, not through a double.
    EXPECT_EQ(NumberUtils::getFloat("1.00000017881393432617187499"), 1.0000001f);
    // The names of the special values are case-sensitive, and a hexadecimal number needs its
    // binary exponent, so "0x1.8" fails where "0x1.8p1" is read.
    for (const char* bad : {"inf", "nan", "1e", "1,5", ".", "e5", "1.5x", "0x1.8"}) {
        EXPECT_THROW(NumberUtils::getDouble(bad), NumberFormatError) << bad;
    }
}

TEST(NumberUtilsReaders, BigReaders) {
    EXPECT_EQ(NumberUtils::getBigInteger("-123456789012345678901234567890")->toDecimal(),
              "-123456789012345678901234567890");
    EXPECT_EQ(NumberUtils::getBigInteger("-0")->signum(), 0);
    auto d = NumberUtils::getBigDecimal("-1.50E-3");
    ASSERT_TRUE(d);
    // Trailing zeros count: two fraction digits and the exponent -3 give the scale 2 + 3 = 5, and
    // -150 * 10^-5 is -0.00150.
    EXPECT_EQ(d->unscaledValue().toDecimal(), "-150");
    EXPECT_EQ(d->scale(), 5);
    EXPECT_EQ(d->toPlainString(), "-0.00150");
    EXPECT_EQ(NumberUtils::getBigDecimal(".5")->toPlainString(), "0.5");
    EXPECT_EQ(NumberUtils::getBigDecimal("12E+2")->toPlainString(), "1200");
    EXPECT_EQ(NumberUtils::getBigDecimal("\t"), std::nullopt);
    for (const char* bad : {" 1", "1.2.3", "1e", "abc", "1e99999999999"}) {
        EXPECT_THROW(NumberUtils::getBigDecimal(bad), NumberFormatError) << bad;
    }
    EXPECT_EQ(NumberUtils::getBigInteger("+7")->toDecimal(), "7");
    for (const char* bad : {"12a", "+", "-", "+-1", " 1", "1.0"}) {
        EXPECT_THROW(NumberUtils::getBigInteger(bad), NumberFormatError) << bad;
    }
}

// Returns the index at which parsing failed, after checking that the error carries the whole text.
// If nothing is thrown it records a failure and returns npos, which matches none of the expected
// offsets; other exceptions leave the helper.
std::size_t parseErrorAt(std::string_view text, std::string_view pattern) {
    try {
        NumberUtils::parse(text, pattern);
    } catch (const platform::ParseError& e) {
        EXPECT_EQ(e.text(), text);
        return e.errorOffset();
    }
    ADD_FAILURE() << "no ParseError for " << text;
    return std::string::npos;
}

TEST(NumberUtilsParse, ReadsTheLeadingNumber) {
    LocaleGuard br("pt_BR");
    struct Case {
        const char* text;
        const char* pattern;
        Number value;
    };
    // A result is an integer where the value fits 64 bits and a double otherwise: "1,5E3" gives
    // the integer 1500, while one past the largest 64-bit value gives a double. "-0" is a double
    // as well, since an integer cannot hold its sign.
    for (const Case& c : {
             Case{"12abc", "###,##0", std::int64_t{12}},
             Case{"2,5", "###,##0.00", 2.5},
             Case{"1.234,5", "###,##0.00", 1234.5},
             Case{"1.2.3,5", "###,##0.00", 123.5},  // a grouping mark anywhere in the integer part
             Case{"12.", "###,##0", std::int64_t{12}},  // not followed by a digit: not read
             Case{"1,0", "###,##0", std::int64_t{1}},
             Case{"-0", "###,##0", -0.0},
             Case{"1,5E3", "###,##0", std::int64_t{1500}},
             Case{"9223372036854775807", "0", std::numeric_limits<std::int64_t>::max()},
             Case{"9223372036854775808", "0", 9223372036854775808.0},
             Case{"0,000125", "0", 0.000125},
             Case{"62%", "0%", 0.62},
             Case{"50%", "0%", 0.5},
             Case{"1 234", "###,##0", std::int64_t{1}},
             Case{"(1.234,50)", "#,##0.00;(#,##0.00)", -1234.5},
             Case{"R$ 7", "'R$ '0", std::int64_t{7}},
         }) {
        auto value = NumberUtils::parse(c.text, c.pattern);
        ASSERT_TRUE(value) << c.text;
        // Compares which kind of number came back, so that 12 and 12.0 are told apart with a clear
        // message.
        EXPECT_EQ(value->index(), c.value.index()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
        if (auto* d = std::get_if<double>(&*value)) {
            EXPECT_EQ(std::signbit(*d), std::signbit(std::get<double>(c.value)));
        }
    }
    LocaleGuard us("en_US");
    EXPECT_EQ(NumberUtils::parse("-1,234.5", "###,##0.00"), Number{-1234.5});
}

TEST(NumberUtilsParse, FailuresCarryTheIndex) {
    LocaleGuard br("pt_BR");
    EXPECT_EQ(NumberUtils::parse("  ", "'bad"), std::nullopt);
    EXPECT_EQ(NumberUtils::parse(std::nullopt, "0"), std::nullopt);
    EXPECT_EQ(parseErrorAt("abc", "###,##0"), 0u);
    EXPECT_EQ(parseErrorAt(" 12", "###,##0"), 0u);
    EXPECT_EQ(parseErrorAt("+12", "###,##0"), 0u);
    EXPECT_EQ(parseErrorAt("-x", "###,##0"), 0u);  // no digits: where reading began
    // Both digits are read before the missing percent sign is noticed, so the index is 2 and not
    // 0.
    EXPECT_EQ(parseErrorAt("62", "0%"), 2u);
    EXPECT_EQ(parseErrorAt("(12", "#,##0;(#,##0)"), 3u);
    EXPECT_EQ(parseErrorAt("R$ x", "'R$ '0"), 0u);
    EXPECT_EQ(parseErrorAt("5 lb", "0 'kg'"), 1u);  // the suffix fails after the digits
    EXPECT_THROW(NumberUtils::parse("1", "'bad"), std::invalid_argument);
}

TEST(NumberUtilsBytes, BigEndianTwosComplement) {
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(NumberUtils::byteArrayToInt(Bytes{0x00, 0x00, 0x01, 0x02}), 258);
    EXPECT_EQ(NumberUtils::byteArrayToInt(Bytes{0xFF, 0xFF, 0xFF, 0xFE}), -2);
    EXPECT_EQ(NumberUtils::byteArrayToInt(Bytes{0x80, 0x00, 0x00, 0x00}), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(NumberUtils::byteArrayToInt(Bytes{0x00, 0x00, 0x01, 0x02, 0xFF}), 258);
    // Four bytes are the minimum; the check above shows that bytes after the fourth are ignored.
    EXPECT_THROW(NumberUtils::byteArrayToInt(Bytes{1, 2, 3}), std::out_of_range);
    EXPECT_EQ(NumberUtils::intToByteArray(-2), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    for (std::int32_t v : {0, 1, -1, 258, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(NumberUtils::byteArrayToInt(NumberUtils::intToByteArray(v)), v);
    }
    // Adds 256 to a negative byte: -1 becomes 255 and -128 becomes 128.
    EXPECT_EQ(NumberUtils::unsignedByteToInt(-1), 255);
    EXPECT_EQ(NumberUtils::unsignedByteToInt(-128), 128);
}

TEST(NumberUtilsRandom, BoundsAndThreads) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(NumberUtils::random(1), 0);
    EXPECT_THROW(NumberUtils::random(0), std::invalid_argument);
    EXPECT_THROW(NumberUtils::random(-5), std::invalid_argument);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread can hold a reference to its own set and no
    // lock is needed for the sets.
    std::vector<std::set<std::int32_t>> seen(4);
    for (auto& s : seen) {
        threads.emplace_back([&s] {
            for (int i = 0; i < 1000; ++i) {
                auto v = NumberUtils::random(10);
                // ASSERT_TRUE returns from the lambda on failure, which ends this thread's loop
                // and not the test.
                ASSERT_TRUE(v >= 0 && v < 10);
                s.insert(v);
                (void)NumberUtils::random();
            }
        });
    }
    for (auto& t : threads) t.join();
    // With even draws, the chance that 1000 of them miss one of ten values is about 10 * 0.9^1000,
    // too small to make the check unsteady.
    for (auto& s : seen) EXPECT_EQ(s.size(), 10u);
}

// A cube root of a negative number is real and is returned, while degree 5 gives NaN for a
// negative one. Degrees 2 and 3 are compared exactly, degree 4 within the few units that
// EXPECT_DOUBLE_EQ allows.
TEST(NumberUtilsRoot, DegreesTwoThreeAndOthers) {
    EXPECT_EQ(NumberUtils::root(27, 3), 3);
    EXPECT_EQ(NumberUtils::root(-8, 3), -2);
    EXPECT_EQ(NumberUtils::root(16, 2), 4);
    EXPECT_DOUBLE_EQ(NumberUtils::root(16, 4), 2);
    EXPECT_TRUE(std::isnan(NumberUtils::root(-8, 5)));
}

}  // namespace
