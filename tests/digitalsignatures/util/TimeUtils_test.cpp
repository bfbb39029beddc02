/*
 * These tests check parsing and formatting of dates against a pattern in the local time zone. A
 * ZoneGuard sets the zone before each conversion, because epochDay() builds its expected values
 * for an offset of -03:00 and would not match under another zone. Absent or blank input gives an
 * absent result, unreadable text raises ParseError with an offset, and a bad pattern raises
 * std::invalid_argument.
 */
#include "digitalsignatures/util/TimeUtils.hpp"

#include <gtest/gtest.h>

#include "platform/ParseError.hpp"
#include "support/IntlGuard.hpp"

namespace {

using namespace std::chrono;
using digitalsignatures::util::TimeUtils;
using platform::DateValue;
using testenv::ZoneGuard;

// A local time of day on 1 January 1970 in São Paulo (-03:00).
DateValue epochDay(int h, int m, int s = 0) {
    // Local time is three hours behind UTC, so 10:30 is stored as 13:30 UTC. Hours past 23 roll
    // over: epochDay(25, 0) is 28 hours after the epoch, or 01:00 on 2 January.
    return DateValue(duration_cast<milliseconds>(hours(h + 3) + minutes(m) + seconds(s)));
}

std::size_t failureIndex(std::string_view text, std::string_view pattern) {
    try {
        TimeUtils::parse(text, pattern);
    } catch (const platform::ParseError& e) {
        return e.errorOffset();
    }
    ADD_FAILURE() << "no ParseError for \"" << text << "\"";
    // ADD_FAILURE does not leave the function, so a value is still needed; npos matches none of
    // the expected offsets.
    return std::string::npos;
}

TEST(TimeUtils, ReadsAndWritesTimesOfDay) {
    ZoneGuard zone("America/Sao_Paulo");
    struct Case {
        const char* text;
        DateValue expected;
    };
    // Parsing is lenient: fields need no leading zeros, leading spaces and trailing words are
    // ignored, and out-of-range values carry over. Thus 10:75:00 becomes 11:15, and a second of -1
    // lands on 23:59:59 of the day before.
    const Case cases[] = {
        {"10:30:00", epochDay(10, 30)},
        {"10:30:00 e mais palavras", epochDay(10, 30)},
        {"  7:5:3", epochDay(7, 5, 3)},
        {"25:00:00", epochDay(25, 0)},  // 01:00 on 2 January
        {"10:75:00", epochDay(11, 15)},
        {"00:00:-1", epochDay(0, 0, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeUtils::parse(c.text, "HH:mm:ss"), c.expected);
    }
    EXPECT_EQ(TimeUtils::format(epochDay(10, 30), "HH:mm:ss"), "10:30:00");
    EXPECT_EQ(TimeUtils::format(epochDay(25, 0), "dd HH:mm"), "02 01:00");
    // The one-argument forms share one pattern, so they read what they write.
    const DateValue t = epochDay(16, 45, 59);
    EXPECT_EQ(TimeUtils::parse(*TimeUtils::format(t)), t);
}

TEST(TimeUtils, FollowsTheLocalZone) {
    // This is midnight UTC on 1 January 1971: 21:00 of the previous day at -03:00, and 09:00 at
    // +09:00.
    const DateValue instant = DateValue(hours(24 * 365));
    std::optional<std::string> saoPaulo, tokyo;
    {
        ZoneGuard zone("America/Sao_Paulo");
        saoPaulo = TimeUtils::format(instant);
    }
    {
        ZoneGuard zone("Asia/Tokyo");
        tokyo = TimeUtils::format(instant);
    }
    EXPECT_EQ(saoPaulo, "21:00:00");
    EXPECT_EQ(tokyo, "09:00:00");
}

TEST(TimeUtils, FailuresAndAbsence) {
    ZoneGuard zone("America/Sao_Paulo");
    EXPECT_EQ(failureIndex("a10:30:00", "HH:mm:ss"), 0u);
    // The text ends where the second colon is expected, so the offset equals its length.
    EXPECT_EQ(failureIndex("10:30", "HH:mm:ss"), 5u);
    EXPECT_EQ(failureIndex("10-30-00", "HH:mm:ss"), 2u);
    // The pattern has an unclosed quote, yet nothing throws: without a value the pattern is not
    // examined.
    EXPECT_EQ(TimeUtils::parse(std::nullopt, "'bad"), std::nullopt);
    EXPECT_EQ(TimeUtils::parse("", "'bad"), std::nullopt);
    EXPECT_EQ(TimeUtils::parse(" \t ", "'bad"), std::nullopt);
    EXPECT_EQ(TimeUtils::format(std::nullopt, "'bad"), std::nullopt);
    EXPECT_EQ(TimeUtils::format(std::nullopt), std::nullopt);
    EXPECT_THROW(TimeUtils::format(epochDay(1, 0), "HH:mm 'h"), std::invalid_argument);
    EXPECT_THROW(TimeUtils::parse("10:30", "HH:nn"), std::invalid_argument);
}

}  // namespace
