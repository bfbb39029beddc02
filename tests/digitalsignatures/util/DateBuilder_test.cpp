/*
 * Exercises a builder that moves an instant by calendar or clock steps and reads or writes single
 * date fields in the default time zone. Day, month and year steps keep the local time of day,
 * while hour and minute steps add elapsed time. Month and year steps clip the day to the length of
 * the target month, but written fields overflow into the next larger one. Results depend on the
 * zone, so tests that touch local fields set it first, and expected values are given in UTC.
 */
#include "digitalsignatures/util/DateBuilder.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/IntlGuard.hpp"

namespace {

using namespace std::chrono;
using digitalsignatures::util::DateBuilder;
using digitalsignatures::util::DateField;
using platform::DateValue;
using testenv::ZoneGuard;

// A UTC instant; São Paulo is -03:00, -02:00 in summer time until 2019.
DateValue utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0) {
    return time_point_cast<milliseconds>(sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi));
}

TEST(DateField, Table) {
    namespace enums = platform::enums;
    // The order of the rows is part of the check, because the loop compares them by index with the
    // enum's own list of values.
    struct Row {
        DateField field;
        const char* name;
        int calendarField;
        bool readOnly;
    };
    const Row rows[] = {{DateField::DAY_OF_MONTH, "DAY_OF_MONTH", 5, false}, {DateField::DAY_OF_WEEK, "DAY_OF_WEEK", 7, true},
                        {DateField::HOUR, "HOUR", 11, false},                {DateField::MINUTE, "MINUTE", 12, false},
                        {DateField::MONTH, "MONTH", 2, false},               {DateField::SECOND, "SECOND", 13, false},
                        {DateField::YEAR, "YEAR", 1, false}};
    // A fatal check, so that the loop below cannot index past a shorter list.
    ASSERT_EQ(enums::values<DateField>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(enums::values<DateField>()[i], rows[i].field);
        EXPECT_EQ(enums::name(rows[i].field), rows[i].name);
        EXPECT_EQ(getCalendarField(rows[i].field), rows[i].calendarField);
        EXPECT_EQ(isReadOnly(rows[i].field), rows[i].readOnly);
    }
    EXPECT_EQ(enums::valueOf<DateField>("YEAR"), DateField::YEAR);
    // Lookup by name is case-sensitive and throws for an unknown name.
    EXPECT_THROW(enums::valueOf<DateField>("year"), std::invalid_argument);
}

TEST(DateBuilder, DayStepKeepsLocalTimeAcrossSummerTime) {
    ZoneGuard zone("America/Sao_Paulo");
    // Summer time began at local midnight of 4 November 2018, 12:00 -03:00 on the 3rd.
    const DateValue saturdayNoon = utc(2018, 11, 3, 15);
    // Noon at -03:00 is 15:00 UTC and noon the next day at -02:00 is 14:00 UTC, so keeping the
    // local time gives a step of 23 hours.
    EXPECT_EQ(DateBuilder(saturdayNoon).addDays(1).getDate(), utc(2018, 11, 4, 14));  // 23 hours later
    // Hours are elapsed time: 24 of them pass the clock change and land on 13:00 local instead of
    // noon.
    EXPECT_EQ(DateBuilder(saturdayNoon).addHours(24).getDate(), saturdayNoon + hours(24));
    DateBuilder byHours(saturdayNoon);
    EXPECT_EQ(byHours.addHours(24).getValue(DateField::HOUR), 13);  // one local hour off
    EXPECT_EQ(DateBuilder(utc(2018, 11, 4, 14)).removeDays(1).getDate(), saturdayNoon);
    // It ended at midnight of 17 February 2019: that day step is 25 hours.
    EXPECT_EQ(DateBuilder(utc(2019, 2, 16, 14)).addDays(1).getDate(), utc(2019, 2, 17, 15));
    // Without a change in between a day is 24 hours.
    EXPECT_EQ(DateBuilder(utc(2020, 6, 1, 15)).removeDays(1).getDate(), utc(2020, 5, 31, 15));
}

TEST(DateBuilder, MonthAndYearStepsClipTheDay) {
    ZoneGuard zone("America/Sao_Paulo");
    // 2025 has no 29 February, so the day is clipped to the 28th rather than running over into
    // March.
    EXPECT_EQ(DateBuilder(utc(2024, 2, 29, 13)).addYears(1).getDate(), utc(2025, 2, 28, 13));
    EXPECT_EQ(DateBuilder(utc(2023, 1, 31, 13)).addMonths(1).getDate(), utc(2023, 2, 28, 13));
    EXPECT_EQ(DateBuilder(utc(2024, 1, 31, 13)).addMonths(1).getDate(), utc(2024, 2, 29, 13));
    EXPECT_EQ(DateBuilder(utc(2024, 1, 15, 13)).addMonths(-1).getDate(), utc(2023, 12, 15, 13));
    EXPECT_EQ(DateBuilder(utc(2024, 12, 15, 13)).addMonths(1).getValue(DateField::YEAR), 2025);
    // Remove moves back whatever the sign.
    EXPECT_EQ(DateBuilder(utc(2024, 3, 31, 13)).removeMonths(-1).getDate(), utc(2024, 2, 29, 13));
    EXPECT_EQ(DateBuilder(utc(2024, 3, 31, 13)).removeMonths(1).getDate(), utc(2024, 2, 29, 13));
    EXPECT_EQ(DateBuilder(utc(2024, 3, 1, 13)).removeYears(-4).getDate(), utc(2020, 3, 1, 13));
    const DateValue t = utc(2024, 3, 1, 13);
    // The magnitude of this minimum is 2147483648, one more than a 32-bit int can hold, so the
    // sign has to be dropped in a wider type.
    EXPECT_EQ(DateBuilder(t).removeMinutes(std::numeric_limits<std::int32_t>::min()).getDate(),
              t - minutes(2147483648LL));
    // Two hours back and thirty minutes forward leave ninety minutes back.
    EXPECT_EQ(DateBuilder(t).removeHours(-2).addMinutes(30).getDate(), t - minutes(90));
    EXPECT_EQ(DateBuilder(t).addDays(0).getDate(), t);
}

TEST(DateBuilder, SetValueCarriesOnTheNextRead) {
    ZoneGuard zone("America/Sao_Paulo");
    DateBuilder march(utc(2021, 3, 15, 13));
    // Months count from 0, so 12 is the month after December: the date moves to January of the
    // next year and the field then reads 0.
    march.setValue(DateField::MONTH, 12);
    EXPECT_EQ(march.getDate(), utc(2022, 1, 15, 13));
    EXPECT_EQ(march.getValue(DateField::MONTH), 0);

    struct Case {
        DateValue start;
        DateField field;
        int value;
        DateValue expected;
    };
    // Writes are lenient where month steps clip. Month 1 on 31 January 2021 means 31 February,
    // three days past the 28th, hence 3 March. Day 0 is the last day of the month before. The
    // start of 13:00 UTC is 10:00 local, so hour 24 is the next local midnight, 03:00 UTC on the
    // 16th.
    const Case cases[] = {
        {utc(2021, 1, 31, 13), DateField::MONTH, 1, utc(2021, 3, 3, 13)},  // no clipping
        {utc(2024, 1, 31, 13), DateField::MONTH, 1, utc(2024, 3, 2, 13)},
        {utc(2021, 3, 15, 13), DateField::DAY_OF_MONTH, 0, utc(2021, 2, 28, 13)},
        {utc(2021, 3, 15, 13), DateField::HOUR, 24, utc(2021, 3, 16, 3)},
        {utc(2021, 3, 15, 13), DateField::MINUTE, 75, utc(2021, 3, 15, 14, 15)},
        {utc(2021, 3, 15, 13), DateField::SECOND, -60, utc(2021, 3, 15, 12, 59)},
        {utc(2024, 2, 29, 13), DateField::YEAR, 2025, utc(2025, 3, 1, 13)},
    };
    for (const Case& c : cases) {
        DateBuilder b(c.start);
        b.setValue(c.field, c.value);
        EXPECT_EQ(b.getDate(), c.expected) << platform::enums::name(c.field) << " " << c.value;
    }

    // Two writes resolve together; a move resolves them first.
    DateBuilder both(utc(2021, 1, 31, 13));
    // Month 3 is April, which has no 31st. Resolving after this write alone would give 1 May, and
    // day 30 would then make it 30 May. Resolved together the writes give 30 April, and the added
    // day leads to 1 May.
    both.setValue(DateField::MONTH, 3);
    both.setValue(DateField::DAY_OF_MONTH, 30);
    EXPECT_EQ(both.addDays(1).getDate(), utc(2021, 5, 1, 13));
}

TEST(DateBuilder, DayOfWeekIsReadOnly) {
    ZoneGuard zone("America/Sao_Paulo");
    DateBuilder b(utc(2021, 3, 15, 13));
    try {
        b.setValue(DateField::DAY_OF_WEEK, 2);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot set DAY_OF_WEEK value");
    }
    // The refused write leaves the builder's date as it was.
    EXPECT_EQ(b.getDate(), utc(2021, 3, 15, 13));
    EXPECT_EQ(b.getValue(DateField::DAY_OF_WEEK), 2);  // a Monday
}

TEST(DateBuilder, WeekendFollowsTheLocalDay) {
    ZoneGuard zone("America/Sao_Paulo");
    const DateValue fridayNight = utc(2020, 3, 14, 1);  // Friday 22:00 local, Saturday in UTC
    EXPECT_FALSE(DateBuilder(fridayNight).isWeekend());
    // Two hours after Friday 22:00 is local midnight, the first moment of Saturday.
    EXPECT_TRUE(DateBuilder(fridayNight).addHours(2).isWeekend());
    EXPECT_TRUE(DateBuilder(fridayNight).addDays(2).isWeekend());
    EXPECT_FALSE(DateBuilder(fridayNight).addDays(3).isWeekend());
    // The same instant is 10:00 on Saturday in Tokyo, so the answer changes with the zone alone.
    ZoneGuard tokyo("Asia/Tokyo");
    EXPECT_TRUE(DateBuilder(fridayNight).isWeekend());
}

TEST(DateBuilder, StartsAtTheGivenOrCurrentTime) {
    const DateValue t = utc(2021, 3, 15, 13);
    EXPECT_EQ(DateBuilder(t.time_since_epoch().count()).getDate(), t);
    // Milliseconds before the epoch are ordinary input; -1 is not a marker for a missing date.
    EXPECT_EQ(DateBuilder(std::int64_t{-1}).getDate(), DateValue(milliseconds(-1)));
    // Cut to milliseconds like the builder's own value. With finer ticks kept, a builder made
    // within the same millisecond could seem to lie before this time.
    const auto before = time_point_cast<milliseconds>(system_clock::now());
    const DateValue now = DateBuilder().getDate();
    EXPECT_GE(now, before);
    EXPECT_LE(now, time_point_cast<milliseconds>(system_clock::now()));
    // Values handed out do not follow later moves.
    DateBuilder b(t);
    const DateValue first = b.getDate();
    b.addYears(1);
    EXPECT_EQ(first, t);
}

}  // namespace
