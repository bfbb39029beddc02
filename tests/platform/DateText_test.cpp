/*
 * Checks the reading and formatting of dates by pattern in the default time zone, which a guard
 * sets in each test so that results do not depend on the machine. Expected instants are built in
 * UTC, so the zone's offset shows up in their hour.
 */
#include "platform/DateText.hpp"

#include <gtest/gtest.h>

#include "support/IntlGuard.hpp"
#include <unicode/timezone.h>

#include <memory>

using namespace std::chrono;
using platform::DateValue;

namespace {

using testenv::ZoneGuard;

DateValue utc(int y, unsigned m, unsigned d, int h = 0) {
    return time_point_cast<milliseconds>(sys_days(year(y) / month(m) / day(d)) + hours(h));
}

}  // namespace

TEST(DateText, LenientReadingCarriesOver) {
    ZoneGuard zone("America/Sao_Paulo");
    struct Case {
        const char* text;
        DateValue expected;  // local midnight, -03:00
    };
    // 31 February 2000 runs two days past the 29th and becomes 2 March; month 13 of 2001 becomes
    // January 2002.
    const Case cases[] = {
        {"15031980", utc(1980, 3, 15, 3)},
        {"31022000", utc(2000, 3, 2, 3)},
        {"01132001", utc(2002, 1, 1, 2)},  // summer time, -02:00
        {"29022024", utc(2024, 2, 29, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = platform::parseDateLenient("ddMMyyyy", c.text);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected);
    }
    EXPECT_FALSE(platform::parseDateLenient("ddMMyyyy", "abcdefgh"));
    EXPECT_FALSE(platform::parseDateLenient("ddMMyyyy", ""));
}

TEST(DateText, FormatsInTheDefaultZone) {
    ZoneGuard zone("America/Sao_Paulo");
    // 02:00 UTC is still 23:00 of the day before at -03:00, hence 1 March.
    EXPECT_EQ(platform::formatDate("ddMMyyyy", utc(2000, 3, 2, 2)), "01032000");
    EXPECT_EQ(platform::formatDate("yyyy-MM-dd'T'HH:mm:ss.SSSZ", utc(2027, 5, 31, 23) + minutes(59) + seconds(59)),
              "2027-05-31T20:59:59.000-0300");
    auto back = platform::parseDateLenient("ddMMyyyy", platform::formatDate("ddMMyyyy", utc(1975, 11, 20, 12)));
    ASSERT_TRUE(back);
    EXPECT_EQ(platform::formatDate("ddMMyyyy", *back), "20111975");
}
