#include "platform/DateText.hpp"

#include <gtest/gtest.h>

#include "support/IntlGuard.hpp"
#include <unicode/timezone.h>

#include <cstdio>
#include <memory>
#include <vector>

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

// The direct reading of eight digits gives what the general reader gives:
// every day and month from 00 to beyond their range, in the years of Sao
// Paulo's and Noronha's summer times (midnights skipped and repeated), at
// both ends of the range it takes, and the texts it leaves to the general one.
TEST(DateText, DayMonthYearDigitsReadAsTheGeneralReader) {
    std::vector<int> years = {1583, 1600, 1899, 2024, 2100, 9999};
    for (int y = 1931; y <= 2019; ++y) years.push_back(y);
    for (const char* id : {"America/Sao_Paulo", "America/Noronha", "UTC"}) {
        SCOPED_TRACE(id);
        ZoneGuard zone(id);
        for (int y : years) {
            for (int m = 0; m <= 13; ++m) {
                for (int d = 0; d <= 32; ++d) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%02d%02d%04d", d, m, y);
                    ASSERT_EQ(platform::parseDayMonthYearLenient(text), platform::parseDate("ddMMyyyy", text).value)
                        << text;
                }
            }
        }
        for (const char* text : {"01011582", "00011583", "01001583", "15101582", "00000000", " 1031980", "-1031980",
                                 "0103198", "010319801", "01O31980", "\xD9\xA1" "1031980", ""}) {
            EXPECT_EQ(platform::parseDayMonthYearLenient(text), platform::parseDateLenient("ddMMyyyy", text)) << text;
        }
    }
}
