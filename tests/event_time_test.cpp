// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/event_time.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// One head and what it should read as. The expected texts have the T whichever form the head has,
// since that is how EventTimeText writes a time.
struct TimeCase {
    const char* name;
    std::string head;      // a line's first bytes
    const char* expected;  // the time written back, or nullptr for no time
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class ParseEventTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(ParseEventTimeTest, ReadsTheTimeOrNone) {
    const TimeCase& c = GetParam();
    const std::optional<EventTime> time = ParseEventTime(c.head);
    if (c.expected == nullptr) {
        // GoogleTest evaluates the streamed message only when the check fails, and then time holds
        // a value, so the dereference never meets an empty optional.
        EXPECT_FALSE(time.has_value()) << EventTimeText(*time);
    } else {
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(EventTimeText(*time), c.expected);
    }
}

// The year 2000 divides by 400 and has a February 29; 1900 divides by 100 but not by 400 and has
// none. The byte B8 is the digit 8 (38) with the top bit set, so a digit test that ignores that
// bit would accept it.
INSTANTIATE_TEST_SUITE_P(
    Heads, ParseEventTimeTest,
    testing::Values(
        TimeCase{"IsoWithSpace", "2026-12-18 10:00:07", "2026-12-18T10:00:07"},
        TimeCase{"IsoWithT", "2026-12-18T23:59:59", "2026-12-18T23:59:59"},
        TimeCase{"DayMonthYear", "18.12.2026 07:08:09", "2026-12-18T07:08:09"},
        TimeCase{"DayMonthYearWithTIsNoForm", "18.12.2026T07:08:09", nullptr},
        TimeCase{"OnlyThe19BytesAreRead", "2026-12-18 10:00:07 ab: Active 12:00:07 T", "2026-12-18T10:00:07"},
        TimeCase{"ShorterThan19", "2026-12-18 10:00:0", nullptr},
        TimeCase{"Empty", "", nullptr},
        TimeCase{"FirstSecond", "0001-01-01 00:00:00", "0001-01-01T00:00:00"},
        TimeCase{"LastSecond", "9999-12-31 23:59:59", "9999-12-31T23:59:59"},
        TimeCase{"YearZero", "0000-12-31 23:59:59", nullptr},
        TimeCase{"LeapDay", "2024-02-29 12:00:00", "2024-02-29T12:00:00"},
        TimeCase{"LeapDayInCommonYear", "2026-02-29 12:00:00", nullptr},
        TimeCase{"LeapDayOf2000", "29.02.2000 12:00:00", "2000-02-29T12:00:00"},
        TimeCase{"NoLeapDayIn1900", "1900-02-29 12:00:00", nullptr},
        TimeCase{"April31", "2026-04-31 12:00:00", nullptr},
        TimeCase{"Day32", "2026-01-32 12:00:00", nullptr},
        TimeCase{"DayZero", "2026-01-00 12:00:00", nullptr},
        TimeCase{"Month13", "2026-13-01 12:00:00", nullptr},
        TimeCase{"MonthZero", "01.00.2026 12:00:00", nullptr},
        TimeCase{"Hour24", "2026-12-18 24:00:00", nullptr},
        TimeCase{"Minute60", "2026-12-18 10:60:00", nullptr},
        TimeCase{"Second60", "2026-12-18 10:00:60", nullptr},
        TimeCase{"SignIsNoDigit", "2026-12-18 10:00:+7", nullptr},
        TimeCase{"SpaceIsNoDigit", "2026-12-18  9:00:07", nullptr},
        TimeCase{"SlashesAreNoForm", "2026/12/18 10:00:07", nullptr},
        TimeCase{"ByteAboveDigits", "2026-12-1\xB8 10:00:07", nullptr},
        TimeCase{"TabIsNoSeparator", "2026-12-18\t10:00:07", nullptr},
        TimeCase{"CountingRuleStamp", "12:00:07 ab: Active 12:00:07 t7", nullptr}),
    [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(EventTime, CountsSecondsFromTheFirstDayOfYearOne) {
    // An empty optional is unequal to any number, so these comparisons also fail when the head is
    // rejected, even where 0 is expected.
    EXPECT_EQ(ParseEventTime("0001-01-01 00:00:00"), 0);
    EXPECT_EQ(ParseEventTime("0001-01-02 00:00:01"), kSecondsPerDay + 1);
    // 1970-01-01 is day 719,162 (Python: date(1970, 1, 1).toordinal() - 1).
    EXPECT_EQ(ParseEventTime("1970-01-01 00:00:00"), 719162 * kSecondsPerDay);
    EXPECT_EQ(ParseEventTime("9999-12-31 23:59:59"), 3652058 * kSecondsPerDay + 86399);
    EXPECT_EQ(*ParseEventTime("2024-03-01 00:00:00") - *ParseEventTime("2024-02-28 00:00:00"), 2 * kSecondsPerDay);
    EXPECT_EQ(*ParseEventTime("2023-03-01 00:00:00") - *ParseEventTime("2023-02-28 00:00:00"), kSecondsPerDay);
}

// Every day of a span of four centuries, from its number to its text and
// back, and each the day after the one before.
TEST(EventTime, EveryDayReadsBackAsWritten) {
    const EventTime start = *ParseEventTime("1899-12-30 00:00:00");
    // 146,097 days are 400 Gregorian years: 400 * 365 plus 97 leap days. Those alone would end in
    // December 2299; the 800 more carry the run past February 2300, in a century year without a
    // leap day.
    for (EventTime day = 0; day < 146097 + 800; ++day) {
        // The remainder stays below one day, so the date is still that of this day number while
        // the time of day moves: day 1 adds 7,919 seconds, which is 02:11:59.
        const EventTime time = start + day * kSecondsPerDay + (day * 7919) % kSecondsPerDay;
        const std::string text = EventTimeText(time);
        ASSERT_EQ(ParseEventTime(text), time) << text;
    }
    EXPECT_EQ(EventTimeText(*ParseEventTime("9999-12-31 23:59:59")), "9999-12-31T23:59:59");
    // The end of the last interval, hour or day: the instant after the last second.
    EXPECT_EQ(EventTimeText(*ParseEventTime("9999-12-31 23:59:59") + 1), "10000-01-01T00:00:00");
}

TEST(EventTime, MakeEventTimeChecksEachField) {
    EXPECT_EQ(MakeEventTime(2024, 2, 29, 23, 59, 59), ParseEventTime("2024-02-29 23:59:59"));
    EXPECT_FALSE(MakeEventTime(2023, 2, 29, 0, 0, 0));
    // Fields given as numbers can hold what the four year digits of a head cannot, such as 10000.
    EXPECT_FALSE(MakeEventTime(10000, 1, 1, 0, 0, 0));
    EXPECT_FALSE(MakeEventTime(2026, -1, 1, 0, 0, 0));
    EXPECT_FALSE(MakeEventTime(2026, 1, 1, 24, 0, 0));
}

TEST(EventTime, FloorToRoundsTowardsTheEarlierMultiple) {
    EXPECT_EQ(FloorTo(1199, 600), 600);
    EXPECT_EQ(FloorTo(1200, 600), 1200);
    // C++ division rounds towards zero, so -1 / 600 * 600 would give 0; the floor has to go one
    // multiple further down.
    EXPECT_EQ(FloorTo(-1, 600), -600);
}

}  // namespace
}  // namespace tavrix

namespace tavrix {
namespace {

// A thread remembers the last date it read: a head that repeats its bytes in
// another form, or after a failed one, must still be read as itself.
TEST(EventTime, TheRememberedDateNeverLeaksIntoAnotherHead) {
    // The order of these calls matters: each head is read with whatever the ones before it left
    // remembered on this thread.
    EXPECT_EQ(EventTimeText(*ParseEventTime("2026-12-18 10:00:07")), "2026-12-18T10:00:07");
    EXPECT_FALSE(ParseEventTime("2026-12-18x10:00:07"));
    EXPECT_FALSE(ParseEventTime("2026-12-18 10:00:7x"));
    EXPECT_EQ(EventTimeText(*ParseEventTime("2026-12-18T23:59:59")), "2026-12-18T23:59:59");
    EXPECT_FALSE(ParseEventTime("2026-02-29 10:00:00"));
    // The same impossible date again: this read would succeed if the one above had remembered the
    // date as a good one.
    EXPECT_FALSE(ParseEventTime("2026-02-29 10:00:01"));
    EXPECT_EQ(EventTimeText(*ParseEventTime("18.12.2026 01:02:03")), "2026-12-18T01:02:03");
    // The date bytes match the line above, but this form takes a space and no T, so a remembered
    // date must not skip the separator check.
    EXPECT_FALSE(ParseEventTime("18.12.2026T01:02:03"));
    EXPECT_EQ(EventTimeText(*ParseEventTime("2026-12-18 00:00:00")), "2026-12-18T00:00:00");
    // -1 can stand for no time because the earliest time that is read is 0, as the next check
    // shows.
    EXPECT_EQ(EventTimeOrMinusOne("2026-12-18 24:00:00"), -1);
    EXPECT_EQ(EventTimeOrMinusOne("0001-01-01 00:00:00"), 0);
}

}  // namespace
}  // namespace tavrix
