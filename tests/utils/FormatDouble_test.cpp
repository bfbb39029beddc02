#include "utils/FormatDouble.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "support/IntlGuard.hpp"

using utils::FormatDouble;

namespace {

// Shared by both tables; the amount field takes no pattern, so its rows leave that entry empty.
struct Case {
    double value;
    const char* pattern;
    const char* us;
    const char* br;
};

TEST(FormatDouble, FormatDecimal) {
    const Case cases[] = {
        {0.0, "#,##0.000", "0.00", "0.00"},
        {-0.0, "0", "0.00", "0.00"},
        {1234.5, "#,##0.00", "1,234.50", "1.234,50"},
        {-1234.5, "#,##0.00", "-1,234.50", "-1.234,50"},
        {0.125, "0.00", "0.12", "0,12"},  // half to even
        {0.375, "0.00", "0.38", "0,38"},
        {2.5, "0", "2", "2"},
        {3.5, "0", "4", "4"},
        {7.0, "#.##", "7", "7"},
        {1234567.891, "###,###.#", "1,234,567.9", "1.234.567,9"},
        // NaN as the JDK writes it, whatever its sign bit; infinities with the affixes.
        {std::numeric_limits<double>::quiet_NaN(), "0.00", "NaN", "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "0.00%", "NaN", "NaN"},
        {-std::numeric_limits<double>::infinity(), "0.00", "-\xE2\x88\x9E", "-\xE2\x88\x9E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        {
            testenv::LocaleGuard locale("en_US");
            EXPECT_EQ(FormatDouble::formatDecimal(c.value, c.pattern), c.us) << c.value;
        }
        testenv::LocaleGuard locale("pt_BR");
        EXPECT_EQ(FormatDouble::formatDecimal(c.value, c.pattern), c.br) << c.value;
    }
}

// en_US yields 13 digits without a separator, pt_BR the same digits with a comma. A minus sign
// comes on top of that width, and 1e11 widens the field instead of being cut.
TEST(FormatDouble, AmountField) {
    const Case cases[] = {
        {1234.5, "", "0000000123450", "00000001234,50"},
        {-1.5, "", "-0000000000150", "-00000000001,50"},
        {0.0, "", "0000000000000", "00000000000,00"},
        {0.125, "", "0000000000012", "00000000000,12"},  // half to even
        {0.375, "", "0000000000038", "00000000000,38"},
        {1e11, "", "10000000000000", "100000000000,00"},
    };
    for (const auto& c : cases) {
        {
            testenv::LocaleGuard locale("en_US");
            EXPECT_EQ(FormatDouble::formatDoubleToString(c.value), c.us) << c.value;
        }
        testenv::LocaleGuard locale("pt_BR");
        EXPECT_EQ(FormatDouble::formatDoubleToString(c.value), c.br) << c.value;
    }
    EXPECT_THROW(FormatDouble::formatDoubleToString(std::nullopt), std::invalid_argument);
}

TEST(FormatDouble, MalformedPattern) {
    // The pattern has a second semicolon and a quote that is never closed.
    EXPECT_THROW(FormatDouble::formatDecimal(1.0, "#,##0.00;;x'"), std::invalid_argument);
}

}  // namespace
