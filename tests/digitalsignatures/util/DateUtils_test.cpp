/*
 * Covers counting the distance between two dates, formatting them and parsing them back, all in
 * the default time zone. Differences follow the local calendar and are the same in either order.
 * Formatting and parsing take a pattern and an optional locale, and fall back on dd/MM/yyyy and
 * the default locale. Parsing is lenient about out-of-range fields and trailing text, but it
 * reports the byte index at which the text stops matching. Absent dates and blank texts give
 * absent results before the pattern is looked at.
 */
#include "digitalsignatures/util/DateUtils.hpp"

#include <gtest/gtest.h>

#include "platform/ParseError.hpp"
#include "support/IntlGuard.hpp"

namespace {

using namespace std::chrono;
using digitalsignatures::util::DateUtils;
using platform::DateValue;
using testenv::LocaleGuard;
using testenv::ZoneGuard;

// Local São Paulo time in 2018-2025 at -03:00 (dates outside summer time).
DateValue local(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    // Adding 3 hours turns a local time at -03:00 into UTC. The sum may pass 24, as 23:00 becomes
    // hour 26, and then simply runs into the next UTC day.
    return time_point_cast<milliseconds>(sys_days(year(y) / month(mo) / day(d)) + hours(h + 3) + minutes(mi) +
                                         seconds(s));
}

// Gives the index carried by the ParseError and checks on the way that the error holds the whole
// text and the expected message.
std::size_t failureIndex(std::string_view text, std::string_view pattern, std::string_view locale = {}) {
    try {
        DateUtils::parse(text, pattern, locale);
    } catch (const platform::ParseError& e) {
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(std::string(e.what()), "Unparseable date: \"" + std::string(text) + "\"");
        return e.errorOffset();
    }
    // Without an exception the test is marked as failed, and npos makes the caller's comparison
    // fail too.
    ADD_FAILURE() << "no ParseError for \"" << text << "\"";
    return std::string::npos;
}

TEST(DateUtilsDiff, CivilDifferencesInEitherOrder) {
    ZoneGuard zone("America/Sao_Paulo");
    struct Case {
        DateValue a, b;
        std::int64_t days, hours, months, years;
    };
    // Days, hours and months count the calendar boundaries between the two dates, not full units
    // elapsed: 23:59 to 00:01 is two minutes, yet one day and one hour. Years are the full twelves
    // in the month count. From December 2020 to January 2022 is 13 months and so 1 year, although
    // the year number rises by 2, and 31 December to 1 January is 1 month and 0 years.
    const Case cases[] = {
        {local(2023, 5, 10, 8), local(2023, 5, 10, 8), 0, 0, 0, 0},
        {local(2023, 5, 10, 23, 59), local(2023, 5, 11, 0, 1), 1, 1, 0, 0},
        {local(2023, 5, 10, 23), local(2023, 5, 11, 1), 1, 2, 0, 0},
        {local(2023, 5, 10, 10, 59), local(2023, 5, 10, 11, 1), 0, 1, 0, 0},
        {local(2023, 5, 10, 11, 1), local(2023, 5, 10, 11, 59), 0, 0, 0, 0},
        // Across year ends the count stays the calendar one.
        {local(2023, 12, 31, 12), local(2024, 1, 1, 12), 1, 24, 1, 0},
        {local(2024, 12, 31, 12), local(2025, 1, 1, 12), 1, 24, 1, 0},
        {local(2023, 12, 31, 23), local(2024, 1, 1, 1), 1, 2, 1, 0},
        {local(2024, 3, 1), local(2025, 3, 1), 365, 365 * 24, 12, 1},
        {local(2023, 3, 1), local(2024, 3, 1), 366, 366 * 24, 12, 1},
        {local(2024, 2, 29), local(2025, 2, 28), 365, 365 * 24, 12, 1},
        {local(2023, 1, 31), local(2023, 2, 1), 1, 24, 1, 0},
        {local(2023, 1, 1), local(2023, 12, 31), 364, 364 * 24, 11, 0},
        {local(2020, 12, 31), local(2022, 1, 1), 366, 366 * 24, 13, 1},
        {local(1999, 6, 15), local(2024, 6, 14), 9131, 9131 * 24, 300, 25},
    };
    for (const Case& c : cases) {
        // Each pair runs in both orders with the same expected counts, since a difference carries
        // no sign.
        for (auto [x, y] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
            SCOPED_TRACE(testing::Message() << x.time_since_epoch().count() << " -> " << y.time_since_epoch().count());
            EXPECT_EQ(DateUtils::diffDays(x, y), c.days);
            EXPECT_EQ(DateUtils::diffHours(x, y), c.hours);
            EXPECT_EQ(DateUtils::diffMonths(x, y), c.months);
            EXPECT_EQ(DateUtils::diffYears(x, y), c.years);
        }
    }
}

TEST(DateUtilsDiff, FollowsTheLocalCalendar) {
    // 12:00 on 3 November 2018 to 11:30 the next day: 22.5 hours elapsed
    // across the start of summer time, one calendar day, 23 clock hours.
    ZoneGuard zone("America/Sao_Paulo");
    const DateValue a = time_point_cast<milliseconds>(sys_days(year(2018) / 11 / 3) + hours(15));
    const DateValue b = a + hours(22) + minutes(30);
    EXPECT_EQ(DateUtils::diffDays(a, b), 1);
    // On the clock, hour 12 of one day to hour 11 of the next is 23. Counting elapsed time would
    // give 22.
    EXPECT_EQ(DateUtils::diffHours(a, b), 23);
    // 20:30 and 21:30 local on one day are two UTC days, yet one local day.
    const DateValue late = local(2023, 5, 10, 20, 30);
    EXPECT_EQ(DateUtils::diffDays(late, late + hours(1)), 0);
    ZoneGuard utc("UTC");
    // In UTC the two times are 23:30 and 00:30, on either side of midnight.
    EXPECT_EQ(DateUtils::diffDays(late, late + hours(1)), 1);
}

TEST(DateUtilsFormat, PatternsAndLocales) {
    ZoneGuard zone("America/Sao_Paulo");
    LocaleGuard locale("pt_BR");
    const DateValue d = local(2020, 3, 15, 13, 5, 9) + milliseconds(7);
    EXPECT_EQ(DateUtils::format(d), "15/03/2020");
    // Text between single quotes is copied as it stands; unquoted, the letters of "de" would be
    // read as pattern letters.
    EXPECT_EQ(DateUtils::format(d, "EEEE, d 'de' MMMM 'de' yyyy"), "domingo, 15 de março de 2020");
    EXPECT_EQ(DateUtils::format(d, "EEEE, MMMM d, yyyy", "en-US"), "Sunday, March 15, 2020");
    EXPECT_EQ(DateUtils::format(d, "EEEE", "en_US"), "Sunday");
    EXPECT_EQ(DateUtils::format(d, "yyyy-MM-dd'T'HH:mm:ss.SSSZ"), "2020-03-15T13:05:09.007-0300");
    // A doubled quote inside quoted text stands for one quote. A single S prints 7 milliseconds
    // without padding, where SSS above gives 007.
    EXPECT_EQ(DateUtils::format(d, "s.S 'o''clock' hh a"), "9.7 o'clock 01 PM");
    // The form is month name, day, year and a twelve-hour time in English, even though the default
    // locale is pt_BR. It names no zone, so reading it back relies on the same default zone.
    EXPECT_EQ(DateUtils::formatRFC2822(d), "Mar 15, 2020 1:05:09 PM");
    // The same instant elsewhere.
    ZoneGuard tokyo("Asia/Tokyo");
    EXPECT_EQ(DateUtils::format(d, "dd/MM/yyyy HH:mm"), "16/03/2020 01:05");
}

TEST(DateUtilsFormat, AbsentDatesAndBadPatterns) {
    EXPECT_EQ(DateUtils::format(std::nullopt), std::nullopt);
    // An absent date returns at once, so even a malformed pattern raises nothing here.
    EXPECT_EQ(DateUtils::format(std::nullopt, "'unterminated"), std::nullopt);
    EXPECT_EQ(DateUtils::formatRFC2822(std::nullopt), std::nullopt);
    const DateValue d = local(2020, 3, 15);
    EXPECT_THROW(DateUtils::format(d, "dd/MM/yyyy 'x"), std::invalid_argument);
    // The letter i has no meaning in a pattern, and an unquoted letter without a meaning is
    // refused.
    EXPECT_THROW(DateUtils::format(d, "dd/MM/iiii"), std::invalid_argument);
    EXPECT_THROW(DateUtils::format(d, "dd/MM/yyyy", "not a locale!"), std::invalid_argument);
}

TEST(DateUtilsParse, LenientReading) {
    ZoneGuard zone("America/Sao_Paulo");
    LocaleGuard locale("pt_BR");
    struct Case {
        const char* text;
        const char* pattern;
        DateValue expected;
    };
    // Fields out of range carry over: in 45/13/2020 month 13 is January 2021, and day 45 of it is
    // 14 February. Adjacent numeric fields are split by their pattern widths, so 15032020 reads as
    // 15, 03 and 2020. A zone in the text overrides the default one: 13:05:09 at -0200 is 15:05:09
    // UTC and 12:05:09 local. With kk, 24:00 is the midnight that starts the same day. Fields that
    // the pattern lacks come from 1 January 1970.
    const Case cases[] = {
        {"15/03/2020", "dd/MM/yyyy", local(2020, 3, 15)},
        {"  15/03/2020", "dd/MM/yyyy", local(2020, 3, 15)},
        {"15/ 3/\t2020", "dd/MM/yyyy", local(2020, 3, 15)},
        {"31/04/2020", "dd/MM/yyyy", local(2020, 5, 1)},
        {"30/02/2020", "dd/MM/yyyy", local(2020, 3, 1)},
        {"30/02/2021", "dd/MM/yyyy", local(2021, 3, 2)},
        {"45/13/2020", "dd/MM/yyyy", local(2021, 2, 14)},
        {"15/03/2020 e mais", "dd/MM/yyyy", local(2020, 3, 15)},
        {"15032020", "ddMMyyyy", local(2020, 3, 15)},
        {"2020031510", "yyyyMMddHH", local(2020, 3, 15, 10)},
        {"15 de MARÇO de 2020", "dd 'de' MMMM 'de' yyyy", local(2020, 3, 15)},
        {"dom., 15 mar. 2020", "EEE, dd MMM yyyy", local(2020, 3, 15)},
        {"15/03/2020 10:00 BRT", "dd/MM/yyyy HH:mm z", local(2020, 3, 15, 10)},
        {"15/03/2020 10:00 Horário Padrão de Brasília", "dd/MM/yyyy HH:mm zzzz", local(2020, 3, 15, 10)},
        {"15/03/2020 12:30 PM", "dd/MM/yyyy hh:mm a", local(2020, 3, 15, 12, 30)},
        {"15/03/2020 12:30 AM", "dd/MM/yyyy hh:mm a", local(2020, 3, 15, 0, 30)},
        {"15/03/2020 24:00", "dd/MM/yyyy kk:mm", local(2020, 3, 15)},
        {"2020-03-15T13:05:09-0200", "yyyy-MM-dd'T'HH:mm:ssZ", local(2020, 3, 15, 12, 5, 9)},
        {"2020-03-15 13:05 GMT+01:00", "yyyy-MM-dd HH:mm z", local(2020, 3, 15, 9, 5)},
        {"2020-03-15 13:05 Z", "yyyy-MM-dd HH:mm X", local(2020, 3, 15, 10, 5)},
        {"10:30", "HH:mm", local(1970, 1, 1, 10, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateUtils::parse(c.text, c.pattern), c.expected);
    }
    EXPECT_EQ(DateUtils::parse("15/03/2020"), local(2020, 3, 15));
    // A four-letter year takes two digits as written: the year 12.
    EXPECT_EQ(DateUtils::format(DateUtils::parse("15/03/12"), "dd/MM/yyyy G"), "15/03/0012 d.C.");
    // The locale argument takes precedence over the pt_BR default, in which "March" is no month
    // name.
    EXPECT_EQ(DateUtils::parse("March 15, 2020", "MMMM d, yyyy", "en-US"), local(2020, 3, 15));
}

TEST(DateUtilsParse, TwoDigitYearsFallInTheEightyYearWindow) {
    ZoneGuard zone("America/Sao_Paulo");
    const int thisYear = int(year_month_day(floor<days>(system_clock::now())).year());
    // Two digits resolve to a year between 80 years back and 20 years ahead. Were it 2025 now, 46
    // would mean 1946, 25 would mean 2025 and 44 would mean 2044. The edge year itself is left to
    // the check below.
    for (int y : {thisYear - 79, thisYear, thisYear + 19}) {
        char text[16];
        std::snprintf(text, sizeof text, "01/07/%02d", y % 100);
        EXPECT_EQ(DateUtils::parse(text, "dd/MM/yy"), DateUtils::parse("01/07/" + std::to_string(y))) << text;
    }
    const int ambiguous = (thisYear - 80) % 100;  // the window's first year, early or late in it
    char early[16];
    std::snprintf(early, sizeof early, "01/01/%02d", ambiguous);
    // In that example 45 could be 1945 or 2045. The window opens at the present date and time in
    // 1945, and the start of 1 January lies before that, so the later year is taken.
    EXPECT_EQ(DateUtils::format(DateUtils::parse(early, "dd/MM/yy"), "yyyy"), std::to_string(thisYear + 20));
    EXPECT_TRUE(DateUtils::parse(early, "dd/MM/YY"));  // a week year takes the same window
    // Three digits or a four-letter field are taken as written.
    EXPECT_EQ(DateUtils::parse("01/07/095", "dd/MM/yy"), DateUtils::parse("01/07/0095"));
}

TEST(DateUtilsParse, FailuresAndTheirIndex) {
    ZoneGuard zone("America/Sao_Paulo");
    LocaleGuard locale("pt_BR");
    EXPECT_EQ(failureIndex("x15/03/2020", "dd/MM/yyyy"), 0u);
    // The index may equal the text's length: the text ends at 6, just where the year should begin.
    EXPECT_EQ(failureIndex("15/03/", "dd/MM/yyyy"), 6u);
    EXPECT_EQ(failureIndex("15/03", "dd/MM/yyyy"), 5u);
    EXPECT_EQ(failureIndex("15-03-2020", "dd/MM/yyyy"), 2u);  // literals must match
    EXPECT_EQ(failureIndex("15/xx/2020", "dd/MM/yyyy"), 3u);
    // The index points to the start of the field that failed, not to the first letter that differs
    // within "marzo".
    EXPECT_EQ(failureIndex("15 de marzo", "dd 'de' MMMM"), 6u);
    EXPECT_EQ(failureIndex("março/x", "MMMM/yyyy"), 7u);  // a byte index: "ç" is two bytes
    // No zone has an offset of 99 hours, and the index is that of the sign.
    EXPECT_EQ(failureIndex("2020-03-15 13:05 +99", "yyyy-MM-dd HH:mm Z"), 17u);
    // An empty pattern reads nothing from the text, and that counts as a failure at the start
    // rather than as a date.
    EXPECT_EQ(failureIndex("15/03/2020", ""), 0u);
}

TEST(DateUtilsParse, BlankTextSkipsThePattern) {
    EXPECT_EQ(DateUtils::parse(std::nullopt), std::nullopt);
    EXPECT_EQ(DateUtils::parse(""), std::nullopt);
    EXPECT_EQ(DateUtils::parse(" \t\n", "'unterminated"), std::nullopt);
    EXPECT_EQ(DateUtils::parseRFC2822("  "), std::nullopt);
    // With text to read the pattern is compiled, and the same pattern that passed unnoticed for
    // blank text now throws.
    EXPECT_THROW(DateUtils::parse("15/03/2020", "'unterminated"), std::invalid_argument);
    EXPECT_THROW(DateUtils::parse("15/03/2020", "dd/MM/yyyy", "not a locale!"), std::invalid_argument);
}

TEST(DateUtilsParse, RfcStyleRoundTrip) {
    ZoneGuard zone("America/Sao_Paulo");
    LocaleGuard locale("pt_BR");  // the style is US English whatever the default
    // The style has no field for milliseconds, so the 750 set here are lost in the text and must
    // be missing after the round trip.
    const DateValue d = local(2020, 3, 15, 13, 5, 9) + milliseconds(750);
    auto text = DateUtils::formatRFC2822(d);
    // A fatal check, because the next line dereferences the text.
    ASSERT_TRUE(text);
    EXPECT_EQ(DateUtils::parseRFC2822(*text), d - milliseconds(750));
    // Month names and the AM/PM mark are read without regard to case.
    EXPECT_EQ(DateUtils::parseRFC2822("mar 15, 2020 1:05:09 pm"), local(2020, 3, 15, 13, 5, 9));
    // Midnight is 12 AM.
    EXPECT_EQ(DateUtils::formatRFC2822(local(2021, 1, 5)), "Jan 5, 2021 12:00:00 AM");
    EXPECT_EQ(DateUtils::parseRFC2822("Jan 5, 2021 12:00:00 AM"), local(2021, 1, 5));
}

}  // namespace
