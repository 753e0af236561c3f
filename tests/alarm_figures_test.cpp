// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The alarm-rate figures on small hand-made timelines: one row for each rule
// that can be got wrong, each row checking the one figure that rule decides.

#include "alarms/alarm_figures.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "alarms/alarm_options.h"
#include "alarms/report_timeline.h"
#include "line/event_time.h"
#include "formats/result_file.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"
#include "threads/run_parts.h"
#include "hand_timeline.h"

namespace tavrix::alarms {
namespace {

using test::ComputeHandFigures;
using Computed = test::HandFigures;

// Cuts the year and its dash off the ISO text, so 2026-01-05T10:00:00 becomes 01-05T10:00:00. The
// expected strings stay short this way, but two times that differ by the year alone look the same
// to a row.
std::string Time(EventTime time) { return EventTimeText(time).substr(5); }  // "MM-DDTHH:MM:SS"

std::unique_ptr<Computed> Compute(const std::vector<std::string>& lines, const AlarmSettings& settings) {
    return ComputeHandFigures(lines, settings);
}

// One figure as short text, so that a row of the table can say what it must be.
std::string Describe(const Computed& c, const std::string& figure) {
    // The branches below turn the figures into fixed text that the rows compare character by
    // character, so a change of spacing or punctuation here breaks the rows of that figure.
    const AlarmFigures& f = c.figures;
    std::ostringstream out;
    if (figure == "events") {
        out << f.timedEvents << " timed " << f.untimedEvents << " untimed";
    } else if (figure == "period") {
        // The end printed here is exclusive: events at 10:09:59 and 10:10:00 give
        // 10:00:00..10:20:00 and 2 intervals. Without a timed event in the range there is no start
        // or end to print, hence the check of hasPeriod first.
        if (f.hasPeriod) out << Time(f.periodStart) << ".." << Time(f.periodEnd) << " " << f.intervals;
        else out << "none";
    } else if (figure == "rates") {
        // The alarm count and the count over the threshold are printed with or without a period;
        // the peak is left out when there is no period, as it would have no interval to point to.
        out << f.alarms << " alarms";
        if (f.hasPeriod) out << ", peak " << f.peakAlarms << " at " << Time(f.peakStart);
        out << ", over " << f.intervalsOverThreshold;
    } else if (figure == "floods") {
        // Each flood prints its span, intervals (i), alarms (a), busiest interval and top tags.
        // For example, 11 and then 5 alarms in neighbouring intervals read as 2i 16a peak 11. With
        // no flood, what remains is the closing tally, such as "in flood 0/1".
        for (const Flood& flood : f.floods) {
            out << Time(flood.start) << ".." << Time(flood.end) << " " << flood.intervals << "i " << flood.alarms
                << "a peak " << flood.peak << " [";
            // The tags are printed in the order the figures hold them, without sorting here, so a
            // row also checks how ties are ranked.
            for (const TagAlarms& t : flood.top) out << c.Name(t.tag) << ":" << t.alarms << " ";
            out << "]; ";
        }
        out << "in flood " << f.floodIntervals << "/" << f.intervals;
    } else if (figure == "chattering") {
        // The first number is the most alarms of the tag within one window of 60 seconds, the
        // second its alarms in the whole timeline. LOW with two groups of three alarms, three
        // hours apart, therefore reads 3/6.
        for (const ChatteringTag& t : f.chattering) out << c.Name(t.tag) << " " << t.mostIn60s << "/" << t.alarms << "; ";
    } else if (figure == "stale") {
        // End() is empty for an episode that nothing has closed, so it is tested before it is
        // dereferenced. Seconds() has a value in both cases: an open episode is measured to the
        // last event.
        for (const Episode& e : f.stale) {
            out << c.Name(e.tag) << " " << Time(e.start) << ".." << (e.End() ? Time(*e.End()) : "open") << " "
                << e.Seconds() << "s; ";
        }
    } else if (figure == "standing") {
        // A standing alarm is an episode still open at the end of the timeline, so a start is
        // printed and no end.
        for (const Episode& e : f.standing) out << c.Name(e.tag) << " since " << Time(e.start) << "; ";
    } else if (figure == "ack") {
        // The median and the 90th percentile are optional: they are empty when no alarm was
        // acknowledged, and "none" keeps that apart from a delay of 0 seconds.
        out << f.alarms << " alarms " << f.acknowledged << " acked " << f.unacknowledged << " not, median ";
        if (f.medianAckSeconds) out << *f.medianAckSeconds; else out << "none";
        out << " p90 ";
        if (f.p90AckSeconds) out << *f.p90AckSeconds; else out << "none";
    } else if (figure == "hourly") {
        // The span names the first and the last hour of the period, while the list after it has
        // the hours that hold alarms. Two alarms after 10:50 and a last event at 12:59:59 give a
        // span of 10:00 to 12:00 and the one entry 10:00=2.
        out << Time(f.firstHour) << ".." << Time(f.lastHour) << ":";
        for (const HourAlarms& h : f.hourly) out << " " << Time(h.start) << "=" << h.alarms;
    } else if (figure == "table") {
        // The counts in a line stand in the order inactive, alarm, acknowledged: a tag with one
        // alarm and nothing else ends in ;0;1;0.
        out << FormatResult(c.table());
    } else if (figure == "order") {
        // The order of the first alarm of each tag in the timeline is seen in the chattering tags' table order.
        for (const cTagName& r : c.table().Records()) out << r.m_TagName << " ";
    }
    // A figure name that matches no branch gives empty text. Rows that expect an empty text, such
    // as those for no stale episode, therefore depend on their figure name being spelt exactly as
    // in a branch above.
    return out.str();
}

// The arguments are the first time, the number of lines, the seconds from one line to the next,
// the kind and the tag. Many("2026-01-05 10:00:00", 3, 20, "A", "LOW") stands for alarms of LOW at
// 10:00:00, 10:00:20 and 10:00:40.
constexpr auto Many = test::ManyLines;
// Puts the lists one after the other without ordering them by time, which lets a row place a later
// interval before an earlier one in the log.
constexpr auto Join = test::JoinLines;

// Goes through ApplyAlarmOptions, so a row's range is read by the same rules as one given on the
// command line. A null pointer leaves that side of the range open.
AlarmSettings Range(const char* from, const char* to) {
    AlarmSettings settings;
    AlarmOptionText text;
    // The null check comes first because a std::string must not be built from a null pointer.
    if (from != nullptr) text.from = from;
    if (to != nullptr) text.to = to;
    // The rows call this helper while the parameter list is being built, before a test body runs.
    // A range that is refused is thus reported outside the row that asked for it.
    EXPECT_FALSE(ApplyAlarmOptions(text, settings).has_value());
    return settings;
}

// Writes the two thresholds straight into the settings, past the checks of ApplyAlarmOptions. The
// caller has to keep floodEnd at or below floodStart, as the pairs 2, 2 and 2, 1 in this file do.
AlarmSettings Thresholds(std::uint64_t floodStart, std::uint64_t floodEnd) {
    AlarmSettings settings;
    settings.floodStart = floodStart;
    settings.floodEnd = floodEnd;
    return settings;
}

// One row: a timeline, the settings to compute it with, and one figure of the result as text.
// Settings written as {} are the defaults that the rows rely on: a flood starts above 10 alarms
// and lasts while an interval has at least 5, 3 alarms in 60 seconds chatter, and an episode is
// stale after 24 hours.
struct FigureCase {
    // Becomes part of the GoogleTest name, so it must be unique within the list and consist of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> lines;
    AlarmSettings settings;
    std::string figure;  // which figure the row checks (see Describe)
    // Compared whole, including the "; " or the space that Describe leaves after the last item of
    // a list.
    std::string expected;
};

// GoogleTest finds this overload by the type's namespace, so it must stay beside the struct.
// Without it a parameter would be shown as a dump of its bytes.
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own: it ties the parameter type to the suite, and each row builds its
// timeline anew.
class AlarmFiguresTest : public testing::TestWithParam<FigureCase> {};

// Runs once per row: the lines are computed with the row's settings, one figure is turned into
// text, and the texts are compared.
TEST_P(AlarmFiguresTest, GivesWhatTheDefinitionsGive) {
    const FigureCase& c = GetParam();
    const std::unique_ptr<Computed> computed = Compute(c.lines, c.settings);
    EXPECT_EQ(Describe(*computed, c.figure), c.expected);
}

// Rows that share a rule sit on both sides of its limit. In AnIntervalOfExactlyEKeepsTheFlood, 11
// alarms exceed 10 and start a flood, the next 5 are not below 5 and keep it, and then 1 ends it:
// 2 of 3 intervals and 11 + 5 = 16 alarms. In MedianAndP90AreNearestRank the delays 10, 20, 30 and
// 40 give the 2nd value, 20, as the median and the 4th, 40, as the 90th percentile. The lambda at
// the end names each test after its row instead of its position.
INSTANTIATE_TEST_SUITE_P(
    Timelines, AlarmFiguresTest,
    testing::Values(
        // Intervals and the period.
        FigureCase{"AlarmsAtTheStartAndTheLastSecondShareAnInterval",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:09:59 A T2"}, {}, "rates",
                   "2 alarms, peak 2 at 01-05T10:00:00, over 0"},
        FigureCase{"TheNextIntervalStartsAtMinuteTen",
                   {"2026-01-05 10:09:59 A T1", "2026-01-05 10:10:00 A T2"}, {}, "period",
                   "01-05T10:00:00..01-05T10:20:00 2"},
        FigureCase{"EmptyIntervalsCountInThePeriod",
                   {"2026-01-05 10:05:00 A T1", "2026-01-05 11:55:00 I T1"}, {}, "period",
                   "01-05T10:00:00..01-05T12:00:00 12"},
        FigureCase{"PeakIsTheFirstIntervalWithTheMost",
                   Join({Many("2026-01-05 10:00:00", 3, 1, "A", "T1"), Many("2026-01-05 10:30:00", 3, 1, "A", "T2"),
                         Many("2026-01-05 10:20:00", 1, 1, "A", "T3")}),
                   {}, "rates", "7 alarms, peak 3 at 01-05T10:00:00, over 0"},
        FigureCase{"OnlyAlarmsMakeTheRate",
                   Join({Many("2026-01-05 10:00:00", 20, 1, "I", "T1"), Many("2026-01-05 10:00:00", 20, 1, "K", "T1")}),
                   {}, "rates", "0 alarms, peak 0 at 01-05T10:00:00, over 0"},
        // Floods, with F = 10 and E = 5.
        FigureCase{"ExactlyFAlarmsIsNoFlood", Many("2026-01-05 10:00:00", 10, 1, "A", "T1"), {}, "floods",
                   "in flood 0/1"},
        FigureCase{"FPlusOneAlarmsStartAFlood", Many("2026-01-05 10:00:00", 11, 1, "A", "T1"), {}, "floods",
                   "01-05T10:00:00..01-05T10:10:00 1i 11a peak 11 [T1:11 ]; in flood 1/1"},
        FigureCase{"AnIntervalOfExactlyEKeepsTheFlood",
                   Join({Many("2026-01-05 10:00:00", 11, 1, "A", "T1"), Many("2026-01-05 10:10:00", 5, 1, "A", "T2"),
                         Many("2026-01-05 10:20:00", 1, 1, "A", "T3")}),
                   {}, "floods", "01-05T10:00:00..01-05T10:20:00 2i 16a peak 11 [T1:11 T2:5 ]; in flood 2/3"},
        FigureCase{"AnIntervalOfEMinusOneEndsTheFloodAndIsNotPartOfIt",
                   Join({Many("2026-01-05 10:00:00", 11, 1, "A", "T1"), Many("2026-01-05 10:10:00", 4, 1, "A", "T2"),
                         Many("2026-01-05 10:20:00", 9, 1, "A", "T3")}),
                   {}, "floods", "01-05T10:00:00..01-05T10:10:00 1i 11a peak 11 [T1:11 ]; in flood 1/3"},
        FigureCase{"AnEmptyIntervalEndsTheFlood",
                   Join({Many("2026-01-05 10:00:00", 11, 1, "A", "T1"), Many("2026-01-05 10:20:00", 6, 1, "A", "T2")}),
                   {}, "floods", "01-05T10:00:00..01-05T10:10:00 1i 11a peak 11 [T1:11 ]; in flood 1/3"},
        FigureCase{"AFloodRunsToTheEndOfThePeriod",
                   Join({Many("2026-01-05 10:00:00", 2, 1, "A", "T1"), Many("2026-01-05 10:10:00", 12, 1, "A", "T2"),
                         Many("2026-01-05 10:20:00", 7, 1, "A", "T3")}),
                   {}, "floods", "01-05T10:10:00..01-05T10:30:00 2i 19a peak 12 [T2:12 T3:7 ]; in flood 2/3"},
        FigureCase{"AFloodEndingAtTheEndCountsIntervalsUpToItsLast",
                   Join({Many("2026-01-05 10:00:00", 12, 1, "A", "T1"), Many("2026-01-05 10:10:00", 6, 1, "A", "T1")}),
                   Range("2026-01-05 10:00", "2026-01-05 10:40"), "floods",
                   "01-05T10:00:00..01-05T10:20:00 2i 18a peak 12 [T1:18 ]; in flood 2/4"},
        FigureCase{"TwoFloodsWithTheirOwnTopTags",
                   Join({Many("2026-01-05 10:00:00", 11, 1, "A", "T1"), Many("2026-01-05 10:40:00", 11, 1, "A", "T2")}),
                   {}, "floods",
                   "01-05T10:00:00..01-05T10:10:00 1i 11a peak 11 [T1:11 ]; "
                   "01-05T10:40:00..01-05T10:50:00 1i 11a peak 11 [T2:11 ]; in flood 2/5"},
        FigureCase{"FloodTopFiveTiesInTableOrder",
                   Join({Many("2026-01-05 10:00:00", 1, 1, "A", "F"), Many("2026-01-05 10:00:01", 2, 1, "A", "E"),
                         Many("2026-01-05 10:00:03", 2, 1, "A", "D"), Many("2026-01-05 10:00:05", 2, 1, "A", "C"),
                         Many("2026-01-05 10:00:07", 2, 1, "A", "B"), Many("2026-01-05 10:00:09", 3, 1, "A", "A")}),
                   {}, "floods", "01-05T10:00:00..01-05T10:10:00 1i 12a peak 12 [A:3 E:2 D:2 C:2 B:2 ]; in flood 1/1"},
        FigureCase{"ThresholdsAreTheOptions",
                   Join({Many("2026-01-05 10:00:00", 3, 1, "A", "T1"), Many("2026-01-05 10:10:00", 2, 1, "A", "T1")}),
                   Thresholds(2, 2), "floods", "01-05T10:00:00..01-05T10:20:00 2i 5a peak 3 [T1:5 ]; in flood 2/2"},
        // Chattering: C = 3 within [t, t + 60 s).
        FigureCase{"ThreeAlarmsWithin59SecondsChatter",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:30 A T1", "2026-01-05 10:00:59 A T1"}, {},
                   "chattering", "T1 3/3; "},
        FigureCase{"AlarmsSixtySecondsApartAreNotInOneWindow",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:30 A T1", "2026-01-05 10:01:00 A T1"}, {},
                   "chattering", ""},
        FigureCase{"ChatteringIsPerTagAndRanked",
                   Join({Many("2026-01-05 10:00:00", 3, 20, "A", "LOW"), Many("2026-01-05 11:00:00", 4, 1, "A", "HIGH"),
                         Many("2026-01-05 12:00:00", 3, 1, "A", "TIED"), Many("2026-01-05 13:00:00", 3, 1, "A", "LOW"),
                         Many("2026-01-05 14:00:00", 2, 1, "A", "NOT"), Many("2026-01-05 14:00:00", 2, 1, "A", "OTHER")}),
                   {}, "chattering", "HIGH 4/4; LOW 3/6; TIED 3/3; "},
        // Episodes, stale and standing, S = 24 h.
        FigureCase{"AnEpisodeOfExactly24HoursIsNotStale",
                   {"2026-01-05 10:00:00 A T1", "2026-01-06 10:00:00 I T1"}, {}, "stale", ""},
        FigureCase{"OneSecondMoreIsStale", {"2026-01-05 10:00:00 A T1", "2026-01-06 10:00:01 I T1"}, {}, "stale",
                   "T1 01-05T10:00:00..01-06T10:00:01 86401s; "},
        FigureCase{"AnOpenEpisodeIsMeasuredToTheLastEvent",
                   {"2026-01-05 10:00:00 A T1", "2026-01-06 10:00:01 K T2"}, {}, "stale",
                   "T1 01-05T10:00:00..open 86401s; "},
        FigureCase{"AnOpenEpisodeEndingWithinItsIntervalIsNotStale",
                   {"2026-01-05 10:00:00 A T1", "2026-01-06 10:00:00 K T2"}, {}, "stale", ""},
        FigureCase{"ARepeatedAlarmInsideAnEpisodeChangesNothing",
                   {"2026-01-05 10:00:00 A T1", "2026-01-06 09:00:00 A T1", "2026-01-06 10:00:01 I T1"}, {}, "stale",
                   "T1 01-05T10:00:00..01-06T10:00:01 86401s; "},
        FigureCase{"AnInactiveOutsideAnEpisodeDoesNothing",
                   {"2026-01-05 10:00:00 I T1", "2026-01-06 10:00:00 A T1", "2026-01-07 10:00:01 I T1",
                    "2026-01-07 10:00:02 I T1"},
                   {}, "stale", "T1 01-06T10:00:00..01-07T10:00:01 86401s; "},
        FigureCase{"StandingAlarmsByStartThenTableOrder",
                   {"2026-01-05 10:00:00 A B", "2026-01-05 09:00:00 A C", "2026-01-05 10:00:00 A A",
                    "2026-01-05 11:00:00 A D", "2026-01-05 12:00:00 I D"},
                   {}, "standing", "C since 01-05T09:00:00; B since 01-05T10:00:00; A since 01-05T10:00:00; "},
        FigureCase{"StaleListsClosedAndOpenByStart",
                   {"2026-01-01 00:00:00 A OPEN", "2026-01-02 00:00:00 A SHUT", "2026-01-04 00:00:00 I SHUT"},
                   {}, "stale",
                   "OPEN 01-01T00:00:00..open 259200s; SHUT 01-02T00:00:00..01-04T00:00:00 172800s; "},
        // Acknowledgement.
        FigureCase{"AnAcknowledgementAfterTheReturnToNormalCounts",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:01:00 I T1", "2026-01-05 10:02:00 K T1"}, {}, "ack",
                   "1 alarms 1 acked 0 not, median 120 p90 120"},
        FigureCase{"AnAcknowledgementAfterTheNextAlarmIsThatAlarms",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:01:00 A T1", "2026-01-05 10:01:30 K T1"}, {}, "ack",
                   "2 alarms 1 acked 1 not, median 30 p90 30"},
        FigureCase{"AnAcknowledgementOfAnotherTagDoesNotCount",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:01:00 K T2", "2026-01-05 10:02:00 K T1",
                    "2026-01-05 10:03:00 K T1"},
                   {}, "ack", "1 alarms 1 acked 0 not, median 120 p90 120"},
        FigureCase{"AnAcknowledgementAtTheSameTimeButEarlierInTheLogIsBefore",
                   {"2026-01-05 10:00:00 K T1", "2026-01-05 10:00:00 A T1"}, {}, "ack",
                   "1 alarms 0 acked 1 not, median none p90 none"},
        FigureCase{"MedianAndP90AreNearestRank",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:10 K T1", "2026-01-05 10:00:00 A T2",
                    "2026-01-05 10:00:20 K T2", "2026-01-05 10:00:00 A T3", "2026-01-05 10:00:30 K T3",
                    "2026-01-05 10:00:00 A T4", "2026-01-05 10:00:40 K T4"},
                   {}, "ack", "4 alarms 4 acked 0 not, median 20 p90 40"},
        // Hourly.
        FigureCase{"HoursFromTheStartsHourToTheLastSecondsHour",
                   {"2026-01-05 10:50:00 A T1", "2026-01-05 10:55:00 A T1", "2026-01-05 12:59:59 K T1"}, {}, "hourly",
                   "01-05T10:00:00..01-05T12:00:00: 01-05T10:00:00=2"},
        // Time forms: each counts, or leaves the event untimed.
        FigureCase{"DayMonthYearAndTFormsAreTimes",
                   {"05.01.2026 10:00:00 A T1", "2026-01-05T10:00:01 A T1", "2026-01-05 10:00:02 A T1"}, {},
                   "chattering", "T1 3/3; "},
        FigureCase{"LeapDayIsATimeAndTheOtherNot",
                   {"2024-02-29 10:00:00 A T1", "2026-02-29 10:00:00 A T1", "2026-12-18 24:00:00 A T1",
                    "2026-13-01 10:00:00 A T1"},
                   {}, "events", "1 timed 3 untimed"},
        // The range.
        FigureCase{"FromIsInAndToIsOut",
                   {"2026-01-05 09:59:59 A OUT1", "2026-01-05 10:00:00 A IN1", "2026-01-05 10:59:59 A IN2",
                    "2026-01-05 11:00:00 A OUT2", "XXXX-01-05 10:30:00 A UNTIMED"},
                   Range("2026-01-05 10:00", "2026-01-05T11:00:00"), "table", "'IN1;0;1;0\r\n'IN2;0;1;0\r\n"},
        FigureCase{"TheRangeWidensThePeriod", {"2026-01-05 10:30:00 A T1"}, Range("2026-01-05", "2026-01-06"),
                   "period", "01-05T00:00:00..01-06T00:00:00 144"},
        FigureCase{"ToEndsThePeriodAtTheIntervalOfItsLastSecond", {"2026-01-05 10:30:00 A T1"},
                   Range(nullptr, "2026-01-05 11:00:01"), "period", "01-05T10:30:00..01-05T11:10:00 4"},
        FigureCase{"WithARangeUntimedEventsCountNowhere",
                   {"2026-01-05 10:30:00 A T1", "no time in the head A T2"}, Range("2026-01-05", nullptr), "events",
                   "1 timed 0 untimed"},
        FigureCase{"TheRangesTableIsInOrderOfFirstAppearanceOfWhatCounts",
                   {"2026-01-04 10:00:00 A EARLY", "2026-01-05 10:00:00 I LATE", "2026-01-05 09:00:00 K EARLY",
                    "2026-01-05 11:00:00 A LATE"},
                   Range("2026-01-05", nullptr), "table", "'LATE;1;1;0\r\n'EARLY;0;0;1\r\n"},
        FigureCase{"NothingInTheRangeLeavesNoPeriod", {"2026-01-05 10:30:00 A T1"}, Range("2026-02-01", nullptr),
                   "period", "none"},
        // Sources and their order.
        FigureCase{"LateEntriesInALaterFileAreOrderedByTime",
                   {"2026-01-05 10:20:00 A T1", "2026-01-05 10:21:00 I T1", "--", "2026-01-05 10:00:00 A T2",
                    "2026-01-05 10:00:30 K T2", "2026-01-05 10:00:59 A T1", "2026-01-05 10:21:00 K T1"},
                   {}, "ack", "3 alarms 2 acked 1 not, median 30 p90 60"},
        FigureCase{"EqualTimesKeepSourceOrder",
                   {"2026-01-05 10:00:00 A T1", "--", "2026-01-05 10:00:00 I T1", "2026-01-07 10:00:00 K T2"}, {},
                   "standing", ""},
        FigureCase{"SourcesMergeIntoOneTable",
                   {"2026-01-05 10:00:00 A T1", "--", "2026-01-05 10:00:00 A T2", "2026-01-05 10:00:30 A T1",
                    "2026-01-05 10:00:40 A T1"},
                   {}, "chattering", "T1 3/3; "},
        FigureCase{"NoTimedLineGivesNoPeriod", {"no time in the head A T1", "neither in this one I T1"}, {}, "period",
                   "none"},
        FigureCase{"NoTimedLineGivesNoFigures", {"no time in the head A T1", "neither in this one I T1"}, {}, "ack",
                   "0 alarms 0 acked 0 not, median none p90 none"}),
    [](const testing::TestParamInfo<FigureCase>& info) { return std::string(info.param.name); });

// Checks the derived figures, which are quotients over the period, and then the same calls on a
// timeline without a period, where there is nothing to divide by.
TEST(AlarmFigures, AveragesAndPercentagesOfThePeriod) {
    // 3 alarms in 4 intervals, one of them over F = 2, in a flood of one interval.
    const std::unique_ptr<Computed> c = Compute(
        Join({Many("2026-01-05 10:00:00", 3, 1, "A", "T1"), {"2026-01-05 10:30:00 I T1"}}), Thresholds(2, 1));
    // The inactive event at 10:30 adds no alarm but stretches the period to 10:40, which makes
    // four intervals of ten minutes from 10:00.
    EXPECT_EQ(c->figures.intervals, 4u);
    // 3 alarms / 4 intervals = 0.75.
    EXPECT_DOUBLE_EQ(*c->figures.AveragePer10Min(), 0.75);
    // Six intervals make an hour: 0.75 * 6 = 4.5.
    EXPECT_DOUBLE_EQ(*c->figures.AveragePerHour(), 4.5);
    // The first interval has 3 alarms, more than the threshold of 2; the other three have none. 1
    // / 4 is 25 percent.
    EXPECT_DOUBLE_EQ(*c->figures.PercentIntervalsOverThreshold(), 25.0);
    // The flood starts in the first interval and ends before the second, whose 0 alarms are below
    // the end threshold of 1. It thus covers one interval of four.
    EXPECT_DOUBLE_EQ(*c->figures.PercentTimeInFlood(), 25.0);
    // The index is the hour of the day, so element 10 counts alarms from 10:00:00 to 10:59:59.
    EXPECT_EQ(c->figures.byHourOfDay[10], 3u);

    // The one line has no time that can be read, so its event is untimed and no period exists.
    const std::unique_ptr<Computed> none = Compute({"no time in the head A T1"}, {});
    // An empty optional, not 0, tells "no period" apart from a period without alarms.
    EXPECT_FALSE(none->figures.AveragePer10Min().has_value());
    EXPECT_FALSE(none->figures.PercentTimeInFlood().has_value());
    // Hours() is a plain count and has no empty state, so no period means 0 here.
    EXPECT_EQ(none->figures.Hours(), 0u);
}

// ---------------------------------------------------------------------------
// The options.

struct OptionCase {
    // Like the name of a FigureCase, part of the test's name and therefore unique and free of
    // spaces and punctuation.
    const char* name;
    // An unset field is an option that was not given and keeps its default. An empty string is an
    // option given with an empty value, which is refused: see the rows Empty and RelatedMinEmpty.
    AlarmOptionText text;
    // When not empty, it is the beginning of the expected message. A row can stop after the part
    // that it is about, such as "--to takes a time".
    std::string problem;  // empty: accepted
};

// Needed for the same reason as the overload for FigureCase: readable parameters instead of bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class AlarmOptionsTest : public testing::TestWithParam<OptionCase> {};

// Applies the row's texts to default settings and looks at the answer alone; that good values
// arrive in the settings is checked by the tests after the list.
TEST_P(AlarmOptionsTest, AcceptsOrSaysWhichOptionAndWhy) {
    const OptionCase& c = GetParam();
    // Fresh for each row, so a threshold given alone is checked against the default of the other:
    // a flood end of 11 fails against the default start of 10.
    AlarmSettings settings;
    // The result is empty when the options were accepted and otherwise holds the message for the
    // operator.
    const std::optional<std::string> problem = ApplyAlarmOptions(c.text, settings);
    if (c.problem.empty()) {
        // The message is dereferenced only if the expectation fails, and then the optional does
        // hold one.
        EXPECT_FALSE(problem.has_value()) << *problem;
    } else {
        // Must be an ASSERT: the next line dereferences the optional, which would be undefined if
        // the options had been accepted.
        ASSERT_TRUE(problem.has_value());
        // Searching backwards from position 0 can match at position 0 and nowhere else, so this
        // asks whether the message starts with the expected text, without scanning the rest of it.
        EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
    }
}

// std::nullopt leaves the option out, so a row can give one end of the range and leave the other
// open.
AlarmOptionText FromTo(std::optional<std::string> from, std::optional<std::string> to) {
    AlarmOptionText text;
    text.from = std::move(from);
    text.to = std::move(to);
    return text;
}

// Gives the thresholds as text, unlike Thresholds, so that the parsing and the comparison of the
// two are part of what a row checks.
AlarmOptionText Floods(std::optional<std::string> start, std::optional<std::string> end) {
    AlarmOptionText text;
    text.floodStart = std::move(start);
    text.floodEnd = std::move(end);
    return text;
}

// February 2026 as the range, with a baseline of `from` to `to`.
AlarmOptionText February(std::optional<std::string> from, std::optional<std::string> to) {
    // With a valid range already in place, a row that fails does so because of its baseline. The
    // range ends before 2026-03-01 00:00:00, so a baseline may start at exactly that moment.
    AlarmOptionText text = FromTo("2026-02-01", "2026-03-01");
    text.baselineFrom = std::move(from);
    text.baselineTo = std::move(to);
    return text;
}

// The baseline is complete and valid here, and --to is missing in each use. What a row varies is
// whether --from is given, and both variants must be refused.
AlarmOptionText BaselineAlone(std::optional<std::string> range) {
    AlarmOptionText text = FromTo(range, std::nullopt);
    text.baselineFrom = "2026-01-01";
    text.baselineTo = "2026-02-01";
    return text;
}

// A row passes {} for an option that it leaves out; this makes an empty optional, not an empty
// string.
AlarmOptionText Related(std::optional<std::string> window, std::optional<std::string> min,
                        std::optional<std::string> maxWindow) {
    AlarmOptionText text;
    text.relatedWindow = std::move(window);
    text.relatedMin = std::move(min);
    text.relatedMaxWindow = std::move(maxWindow);
    return text;
}

// Rows that brace an AlarmOptionText directly fill it by position: from, to, flood start, flood
// end, chatter, stale hours, fleeting seconds. The "0" of ChatterZero is the fifth value for that
// reason, and a field added between these would shift the rows. Limits are tried from both sides:
// 3600 is accepted for --related-window and 3601 refused, and a baseline may end at 2026-02-01 but
// not one second later, as it would then share a second with the range.
INSTANTIATE_TEST_SUITE_P(
    Options, AlarmOptionsTest,
    testing::Values(
        OptionCase{"None", {}, ""},
        OptionCase{"DateOnly", FromTo("2026-01-05", std::nullopt), ""},
        OptionCase{"DateAndMinute", FromTo("2026-01-05 10:00", "2026-01-05T10:01"), ""},
        OptionCase{"DateAndSecond", FromTo("2026-01-05T10:00:00", "2026-01-05 10:00:01"), ""},
        OptionCase{"DayThatDoesNotExist", FromTo("2026-02-29", std::nullopt), "--from '2026-02-29' is not a date"},
        OptionCase{"HourThatDoesNotExist", FromTo(std::nullopt, "2026-01-05 24:00"), "--to '2026-01-05 24:00' is not"},
        OptionCase{"DottedDateOnly", FromTo("05.01.2026", std::nullopt), ""},
        OptionCase{"DottedDateAndMinute", FromTo("05.01.2026 10:00", "05.01.2026 10:01"), ""},
        OptionCase{"DottedDateAndSecond", FromTo("05.01.2026 10:00:00", "05.01.2026 10:00:01"), ""},
        OptionCase{"DottedAndIsoTheSameMoment", FromTo("05.01.2026 10:00", "2026-01-05T10:00:00"), "--from (05.01.2026 10:00) must be before --to"},
        OptionCase{"DottedDayThatDoesNotExist", FromTo("31.02.2026", std::nullopt), "--from '31.02.2026' is not a date"},
        OptionCase{"DottedHourThatDoesNotExist", FromTo(std::nullopt, "05.01.2026 24:00"), "--to '05.01.2026 24:00' is not"},
        OptionCase{"DottedWithT", FromTo("05.01.2026T10:00", std::nullopt), "--from takes a time as YYYY-MM-DD"},
        OptionCase{"DottedWithoutLeadingZeros", FromTo("5.1.2026", std::nullopt), "--from takes a time as YYYY-MM-DD"},
        OptionCase{"OtherForm", FromTo("2026/01/05", std::nullopt), "--from takes a time as YYYY-MM-DD"},
        OptionCase{"DayMonthYearWithDashes", FromTo("05-01-2026", std::nullopt), "--from takes a time as YYYY-MM-DD"},
        OptionCase{"SecondsWithoutMinutes", FromTo("2026-01-05 10", std::nullopt), "--from takes a time"},
        OptionCase{"Empty", FromTo(std::nullopt, ""), "--to takes a time"},
        OptionCase{"FromEqualToTo", FromTo("2026-01-05", "2026-01-05 00:00:00"), "--from (2026-01-05) must be before --to"},
        OptionCase{"FromAfterTo", FromTo("2026-01-06", "2026-01-05"), "--from (2026-01-06) must be before --to"},
        OptionCase{"FloodStartZero", Floods("0", std::nullopt), "--flood-start takes a whole number from 1"},
        OptionCase{"FloodEndNegative", Floods(std::nullopt, "-1"), "--flood-end takes a whole number from 1"},
        OptionCase{"FloodEndNotANumber", Floods(std::nullopt, "5x"), "--flood-end takes a whole number"},
        OptionCase{"FloodEndAboveDefaultStart", Floods(std::nullopt, "11"), "--flood-end (11) must not be more than --flood-start (10)"},
        OptionCase{"FloodEndAboveStart", Floods("3", "4"), "--flood-end (4) must not be more than --flood-start (3)"},
        OptionCase{"FloodEndEqualToStart", Floods("3", "3"), ""},
        OptionCase{"FloodStartBelowDefaultEnd", Floods("4", std::nullopt), "--flood-end (5) must not be more than --flood-start (4)"},
        OptionCase{"ChatterZero", AlarmOptionText{{}, {}, {}, {}, "0", {}}, "--chatter takes a whole number from 1"},
        OptionCase{"StaleHoursZero", AlarmOptionText{{}, {}, {}, {}, {}, "0"}, "--stale-hours takes a number of hours above 0"},
        OptionCase{"StaleHoursTwoPoints", AlarmOptionText{{}, {}, {}, {}, {}, "1.5.0"}, "--stale-hours takes a number of hours"},
        OptionCase{"StaleHoursTooLarge", AlarmOptionText{{}, {}, {}, {}, {}, "1000000000.000000001"}, "--stale-hours takes a number"},
        OptionCase{"ThresholdTooLarge", AlarmOptionText{{}, {}, {}, {}, "99999999999999999999", {}}, "--chatter takes a whole number"},
        OptionCase{"FleetingSecondsOne", AlarmOptionText{{}, {}, {}, {}, {}, {}, "1"}, ""},
        OptionCase{"FleetingSecondsZero", AlarmOptionText{{}, {}, {}, {}, {}, {}, "0"},
                   "--fleeting-seconds takes a whole number from 1 to 1000000000, a threshold below 1 is no threshold, not '0'"},
        OptionCase{"FleetingSecondsFraction", AlarmOptionText{{}, {}, {}, {}, {}, {}, "2.5"},
                   "--fleeting-seconds takes a whole number from 1 to 1000000000, not '2.5'"},
        OptionCase{"FleetingSecondsSigned", AlarmOptionText{{}, {}, {}, {}, {}, {}, "+5"}, "--fleeting-seconds takes a whole number"},
        OptionCase{"BaselineTouchesBefore", February("2026-01-01", "2026-02-01"), ""},
        OptionCase{"BaselineTouchesAfter", February("2026-03-01", "2026-04-01 12:00"), ""},
        OptionCase{"BaselineOverlapsTheStartByOneSecond", February("2026-01-01", "2026-02-01 00:00:01"),
                   "--baseline-from and --baseline-to (2026-01-01 to 2026-02-01 00:00:01) overlap --from and --to "
                   "(2026-02-01 to 2026-03-01): the two ranges may touch but not overlap"},
        OptionCase{"BaselineOverlapsTheEndByOneSecond", February("2026-02-28 23:59:59", "2026-03-02"), "--baseline-from and --baseline-to (2026-02-28 23:59:59 to"},
        OptionCase{"BaselineInsideTheRange", February("2026-02-10", "2026-02-11"), "--baseline-from and --baseline-to (2026-02-10 to"},
        OptionCase{"BaselineAroundTheRange", February("2026-01-01", "2026-04-01"), "--baseline-from and --baseline-to (2026-01-01 to"},
        OptionCase{"BaselineFromAlone", February("2026-01-01", std::nullopt), "--baseline-from needs --baseline-to too"},
        OptionCase{"BaselineToAlone", February(std::nullopt, "2026-02-01"), "--baseline-to needs --baseline-from too"},
        OptionCase{"BaselineWithoutFromAndTo", BaselineAlone(std::nullopt), "--baseline-from and --baseline-to need --from and --to too"},
        OptionCase{"BaselineWithFromOnly", BaselineAlone("2026-02-01"), "--baseline-from and --baseline-to need --from and --to too"},
        OptionCase{"BaselineFromEqualToTo", February("2026-01-01", "2026-01-01 00:00"), "--baseline-from (2026-01-01) must be before --baseline-to (2026-01-01 00:00)"},
        OptionCase{"BaselineFromAfterTo", February("2026-01-31", "2026-01-01"), "--baseline-from (2026-01-31) must be before --baseline-to"},
        OptionCase{"BaselineOtherForm", February("2026-01-01", "1.2.2026"), "--baseline-to takes a time as YYYY-MM-DD"},
        OptionCase{"BaselineDayThatDoesNotExist", February("2026-02-30", std::nullopt), "--baseline-from '2026-02-30' is not a date"},
        OptionCase{"RangeCheckedBeforeBaseline", [] {
                       // Starts from a baseline that is fine beside February, so that one change
                       // decides the outcome.
                       AlarmOptionText text = February("2026-01-01", "2026-02-01");
                       // The range now ends before it starts, and the baseline also no longer fits
                       // beside it as intended. The expected message is about the range, which
                       // fixes the order of the checks.
                       text.to = "2026-01-15";
                       return text;
                   }(), "--from (2026-02-01) must be before --to (2026-01-15)"},
        OptionCase{"RelatedSmallest", Related("1", "1", "1"), ""},
        OptionCase{"RelatedLargest", Related("3600", "1000000000", "1000000000"), ""},
        OptionCase{"RelatedWindowZero", Related("0", {}, {}),
                   "--related-window takes a whole number of seconds from 1 to 3600, not '0'"},
        OptionCase{"RelatedWindowOverAnHour", Related("3601", {}, {}),
                   "--related-window takes a whole number of seconds from 1 to 3600, not '3601'"},
        OptionCase{"RelatedWindowFraction", Related("1.5", {}, {}),
                   "--related-window takes a whole number of seconds from 1 to 3600, not '1.5'"},
        OptionCase{"RelatedWindowSigned", Related("+60", {}, {}),
                   "--related-window takes a whole number of seconds from 1 to 3600, not '+60'"},
        OptionCase{"RelatedMinZero", Related({}, "0", {}),
                   "--related-min takes a whole number from 1 to 1000000000, a threshold below 1 is no threshold, not '0'"},
        OptionCase{"RelatedMinEmpty", Related({}, "", {}), "--related-min takes a whole number from 1 to 1000000000, not ''"},
        OptionCase{"RelatedMaxWindowTooLarge", Related({}, {}, "1000000001"),
                   "--related-max-window takes a whole number from 1 to 1000000000, not '1000000001'"},
        OptionCase{"RelatedMaxWindowNegative", Related({}, {}, "-1"),
                   "--related-max-window takes a whole number from 1 to 1000000000, not '-1'"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Covers what the rows above do not look at: where accepted values end up, and that a refused set
// of options leaves the settings as they were.
TEST(AlarmOptions, GoodValuesReachTheSettingsAndABadOneChangesNothing) {
    // The same moments in each form that --from and --to take.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"2026-01-05", "2026-01-06 12:30"},
             {"2026-01-05T00:00", "2026-01-06T12:30:00"},
             {"05.01.2026", "06.01.2026 12:30"},
             {"05.01.2026 00:00:00", "06.01.2026 12:30:00"},
         }) {
        // Names the form in a failure, since the expectations in the loop are the same for each of
        // the four.
        SCOPED_TRACE(from + " " + to);
        // Declared inside the loop, so that values left by one form cannot make the next one pass.
        AlarmSettings settings;
        // The values differ from the defaults named in this file (10, 5, 3 and 24), so a field
        // that was not written shows up.
        ASSERT_FALSE(ApplyAlarmOptions(AlarmOptionText{from, to, "20", "7", "4", "48", "30"}, settings));
        // The expected moments are parsed from the full form with seconds, which shows that a
        // missing time means midnight and missing seconds mean 0.
        EXPECT_EQ(settings.range.from, ParseEventTime("2026-01-05 00:00:00"));
        EXPECT_EQ(settings.range.to, ParseEventTime("2026-01-06 12:30:00"));
        EXPECT_EQ(settings.floodStart, 20u);
        EXPECT_EQ(settings.floodEnd, 7u);
        EXPECT_EQ(settings.chatter, 4u);
        // The hours are kept as a whole part and billionths, so a plain 48 must leave the second
        // part at 0.
        EXPECT_EQ(settings.staleHours.whole, 48u);
        EXPECT_EQ(settings.staleHours.billionths, 0u);
        EXPECT_EQ(settings.fleetingSeconds, 30u);
        // The flood end of 31 is above the flood start of 30, which refuses the whole set. The
        // other values given here would be acceptable by themselves, which is what makes the next
        // checks meaningful.
        ASSERT_TRUE(ApplyAlarmOptions(AlarmOptionText{"2026-01-01", {}, "30", "31", {}, {}, "5"}, settings));
        // Still 20 and not 30: nothing may be stored before the full set has been checked.
        EXPECT_EQ(settings.floodStart, 20u);
        EXPECT_EQ(settings.fleetingSeconds, 30u);
        // The new --from was readable and would have passed alone, yet it must not have replaced
        // the earlier one.
        EXPECT_EQ(settings.range.from, ParseEventTime("2026-01-05 00:00:00"));
    }
}

// One second is 1/3600 of an hour, 0.000277777... The text used here is that value rounded up in
// the ninth decimal, the smallest step the settings can hold.
TEST(AlarmOptions, StaleHoursTakeDecimals) {
    AlarmSettings settings;
    ASSERT_FALSE(ApplyAlarmOptions(AlarmOptionText{{}, {}, {}, {}, {}, "0.000277778"}, settings));
    EXPECT_EQ(settings.staleHours.whole, 0u);
    // The nine decimals are taken as the integer 277778, so no binary fraction rounds them.
    EXPECT_EQ(settings.staleHours.billionths, 277778u);
    // 277778 billionths * 3600 = 1.0000008 seconds, and the floor is 1. Had the value been rounded
    // down to 277777 billionths, the product would be 0.9999972 and the floor 0.
    EXPECT_EQ(settings.staleHours.FloorSeconds(), 1);  // 1.0000008 s
}

// The baseline here lies after the range: February ends at midnight on 1 March and the baseline
// starts six hours later.
TEST(AlarmOptions, ABaselineReachesTheSettingsAndNoneLeavesItUnlimited) {
    AlarmSettings settings;
    ASSERT_FALSE(ApplyAlarmOptions(February("2026-03-01 06:00", "2026-03-08T06:00:00"), settings));
    EXPECT_EQ(settings.baseline.from, ParseEventTime("2026-03-01 06:00:00"));
    EXPECT_EQ(settings.baseline.to, ParseEventTime("2026-03-08 06:00:00"));
    // The range's end comes from the February helper and must not be mixed up with the baseline's
    // start on the same day.
    EXPECT_EQ(settings.range.to, ParseEventTime("2026-03-01 00:00:00"));
    AlarmSettings plain;
    ASSERT_FALSE(ApplyAlarmOptions(FromTo("2026-02-01", "2026-03-01"), plain));
    // Settings that were given a range but no baseline must report the baseline as unlimited, as
    // the two are separate.
    EXPECT_FALSE(plain.baseline.Limited());
    // A refused baseline changes nothing.
    ASSERT_TRUE(ApplyAlarmOptions(February("2026-02-15", "2026-03-15"), settings));
    // The refused baseline began on 15 February, inside the range. The start from the first call
    // must still be there.
    EXPECT_EQ(settings.baseline.from, ParseEventTime("2026-03-01 06:00:00"));
}

}  // namespace
}  // namespace tavrix::alarms

namespace tavrix::alarms {
namespace {

// ---------------------------------------------------------------------------
// Ordering the timeline: the same order as a stable sort by time, for runs
// already in order (merged) and for logs out of order (sorted), on threads.

struct SortCase {
    // Part of the test's name, so it follows the same rules as the names of the other lists.
    const char* name;
    // May be 0; the other counts must be at least 1, since the test divides by runs and by
    // sources.
    std::size_t events;
    // Together with the number of events this sets the length of a run: 10000 events in 2 runs are
    // 5000 each.
    std::size_t runs;  // runs in order, each from a time near the start again
    unsigned threads;
    // The largest scaled time must fit into an EventTime. The rows with 2^55 have 100 events in a
    // run, whose unscaled times reach at most 15 + 100 * 2 = 215, and 215 * 2^55 is still below
    // 2^63.
    EventTime scale = 1;  // each time times this: wide spans are sorted, not merged
    // The cuts go by number of events and ignore where runs begin, so a run may continue in the
    // next source.
    std::size_t sources = 1;  // the events cut into this many sources' arrays, runs cut too
};

// Shows a row by its name in GoogleTest's output, as the overloads above do.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

// Carries the parameter type; the test builds its events itself.
class SortByTimeTest : public testing::TestWithParam<SortCase> {};

// Generates events in rising runs, orders a copy with std::stable_sort as the reference, hands the
// originals over in pieces, and compares time and scan position at each place.
TEST_P(SortByTimeTest, IsAStableSortByTime) {
    const SortCase& c = GetParam();
    TagTable table;
    table.AddTagCounts("T", 0, 0, 0);
    Timeline source;
    // A fixed seed gives the same events on each execution, so a failure can be repeated.
    std::uint64_t state = 7;
    // Rounded up, so that the events never need more than the asked number of runs: 1100000 events
    // in 17 runs are 64706 each, with a slightly shorter last run. With no events this is 0, which
    // does no harm because the loop with the modulo is not entered.
    const std::size_t perRun = (c.events + c.runs - 1) / c.runs;
    EventTime time = 0;
    for (std::size_t i = 0; i < c.events; ++i) {
        // The unsigned product wraps at 2^64, which is well defined and is how the generator
        // steps. The high bits are used below because the low bits of such a generator repeat in
        // short cycles.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Starts a new run at 0 to 15, the value of the top four bits. The drop back from the end
        // of the previous run is what makes it a separate run.
        if (i % perRun == 0) time = static_cast<EventTime>(state >> 60);
        // Adds 0, 1 or 2, so time never falls within a run.
        time += static_cast<EventTime>((state >> 40) % 3);  // equal times on purpose
        // The tag field carries the scan position, so that stability shows.
        source.events.push_back(TimedEvent{time * c.scale, static_cast<std::uint32_t>(i), kActive});
    }
    // Copied before the events are cut up, so the reference holds the scan order over the sources
    // together.
    TimedEvents expected = source.events;
    // Compares by time alone and leaves equal times in scan order, which is the order that the
    // merged or sorted timeline must reproduce.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    ReportTimeline timeline;
    // Neighbouring parts share a boundary, as the end of one is computed like the start of the
    // next. 1100000 events in 3 sources are cut at 366666 and 733333, so no event is lost or
    // doubled when the division leaves a remainder.
    for (std::size_t part = 0; part < c.sources; ++part) {
        Timeline cut;
        const std::size_t from = c.events * part / c.sources;
        const std::size_t to = c.events * (part + 1) / c.sources;
        cut.events.assign(source.events.begin() + static_cast<std::ptrdiff_t>(from),
                          source.events.begin() + static_cast<std::ptrdiff_t>(to));
        // The sources are added in scan order, because events of equal time are expected in the
        // order of their sources.
        timeline.AddSource(std::move(cut), nullptr, 0);
    }
    // The result may not depend on the number of threads: the reference does not know it.
    timeline.SortByTime(c.threads);
    // A reference into the timeline, which has to stay alive until the comparison is done.
    const TimedEvents& sorted = timeline.Events();
    // Stops the test on a different size, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i].time, expected[i].time) << i;
        // The tag is the scan position here, so two events of equal time in the wrong order differ
        // in this field although their times agree. Asserting ends the test at the first wrong
        // place instead of reporting a million of them.
        ASSERT_EQ(sorted[i].tag, expected[i].tag) << i;
    }
}

// The rows differ in what decides the way of ordering: the number and length of runs, the threads,
// the span and the sources. 1100000 is chosen to exceed 2^20 = 1048576, while the rows with 10000
// events stay far below it. ManyShortRunsAreSorted has 100000 / 20000 = 5 events in a run. Scale
// and sources are 1 where a row leaves them out.
INSTANTIATE_TEST_SUITE_P(
    Orders, SortByTimeTest,
    testing::Values(SortCase{"AlreadyInOrder", 10000, 1, 4}, SortCase{"TwoRuns", 10000, 2, 1},
                    // Past the work for threads (2^20 events), so that the merges run on threads.
                    SortCase{"SeventeenRunsOnFourThreads", 1100000, 17, 4},
                    SortCase{"SixteenRunsOnMoreThreadsThanPairs", 1100000, 16, 32},
                    SortCase{"ManyShortRunsAreSorted", 100000, 20000, 4}, SortCase{"Empty", 0, 1, 4},
                    // Merged at once: pairs, and many runs through the tree, on one thread and on many.
                    SortCase{"TwoRunsOnEightThreads", 1100000, 2, 8},
                    SortCase{"ThirtyFiveRunsOnOneThread", 300000, 35, 1},
                    SortCase{"TwoHundredRunsOnFifteenThreads", 1100000, 200, 15},
                    SortCase{"ASpanTooWideForTheMergeIsSorted", 400, 4, 4, EventTime{1} << 55},
                    // Several sources: their runs merged from their own arrays.
                    SortCase{"ThreeSourcesOnEightThreads", 1100000, 7, 8, 1, 3},
                    SortCase{"TwoSourcesOneRunEach", 10000, 2, 1, 1, 2},
                    SortCase{"ASourceOfOneRunAndOneOfTwo", 9000, 3, 4, 1, 2},
                    SortCase{"ManyShortRunsOfFourSourcesAreSorted", 100000, 20000, 4, 1, 4},
                    SortCase{"ASpanTooWideForTheMergeOfTwoSources", 400, 4, 4, EventTime{1} << 55, 2}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrix::alarms

namespace tavrix::alarms {
namespace {

// Bad input must surface as an exception to the caller, and its type tells an unknown tag from a
// kind that is no event.
TEST(AlarmFigures, AnEventOfATagTheTableDoesNotHoldFails) {
    TagTable table;
    // The table holds one tag, so 0 is the only valid tag number in the events.
    table.AddTagCounts("T", 0, 1, 0);
    TimedEvents events;
    // Thirty valid events come first, so the bad one is found at the end and not in the first
    // event looked at.
    for (int i = 0; i < 30; ++i) events.push_back(TimedEvent{1000 + i, 0, kActive});
    // Tag number 5 lies past the table's single record.
    events.push_back(TimedEvent{2000, 5, kActive});
    // With four threads an exception has to reach the caller of ComputeAlarmFigures just as with
    // one; left to escape from a thread's function it would end the program.
    for (const unsigned threads : {1U, 4U}) {
        EXPECT_THROW(ComputeAlarmFigures(table, events, 0, {}, threads), std::out_of_range);
    }
    // Replaces the event with the unknown tag by one with a valid tag, so that the kind is the one
    // thing left to object to.
    events.back() = TimedEvent{2000, 0, kNoEvent};
    EXPECT_THROW(ComputeAlarmFigures(table, events, 0, {}, 2), std::invalid_argument);
}

}  // namespace
}  // namespace tavrix::alarms

namespace tavrix::alarms {
namespace {

// Past a million events the rates are counted in slices that may part an
// interval or an hour, and a long flood's tags in slices, on threads: the
// figures must be those of one thread.
TEST(AlarmFigures, ThreadsGiveTheFiguresOfOneThread) {
    // The table's own counts are 0, as the comparison below is about figures computed from the
    // events.
    TagTable table;
    // The events draw tag numbers from 0 to 299, and each of them needs a record, or the
    // computation would throw.
    for (int tag = 0; tag < 300; ++tag) table.AddTagCounts("T" + std::to_string(tag), 0, 0, 0);
    TimedEvents events;
    std::uint64_t state = 11;
    // Dereferenced without a check because the literal is a valid time; the steps below then never
    // move back, so the events are in time order without a sort.
    EventTime time = *ParseEventTime("2026-03-01 00:00:00");
    for (int i = 0; i < 1500000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // A week-long burst of two events a second first, then calm stretches
        // of a few events a minute and bursts of two hours.
        const bool burst = i < 1200000 || (time / 7200) % 3 == 0;
        // A burst moves on by 0 or 1 second, about two events a second. A calm stretch moves on by
        // 5 to 68 seconds, since the shift by 58 leaves six bits, 0 to 63.
        time += burst ? static_cast<EventTime>((state >> 62) & 1) : static_cast<EventTime>(5 + (state >> 58));
        // Bursts draw from 30 tags and calm stretches from 300, so the tags of a flood have large
        // counts and those outside it are spread thin.
        const auto tag = static_cast<std::uint32_t>((state >> 20) % (burst ? 30 : 300));
        const auto kind = static_cast<EventKind>((state >> 40) % 3);
        events.push_back(TimedEvent{time, tag, kind});
    }
    AlarmSettings settings;
    // A burst has about 1200 events in ten minutes and so some 400 alarms, well above 200. A calm
    // interval has about 16 events and some 5 alarms, well below 150. The thresholds therefore
    // separate the two clearly.
    settings.floodStart = 200;
    settings.floodEnd = 150;
    // The result of one thread is the reference; the test does not check it against known numbers,
    // which the small timelines above do.
    const AlarmFigures one = ComputeAlarmFigures(table, events, 3, settings, 1);
    // Guards the test data: without several floods, the comparison of floods below would show
    // little.
    ASSERT_GT(one.floods.size(), 2u);
    // Of its 1.2 million events (more than 2^20), a third are alarms.
    ASSERT_GT(one.floods.front().alarms, 350000u) << "a flood long enough to be counted in slices";
    // The same events and settings with eight threads, so that a difference can come from the
    // division of the work alone.
    const AlarmFigures many = ComputeAlarmFigures(table, events, 3, settings, 8);
    EXPECT_EQ(many.alarms, one.alarms);
    EXPECT_EQ(many.peakAlarms, one.peakAlarms);
    EXPECT_EQ(many.peakStart, one.peakStart);
    EXPECT_EQ(many.intervalsOverThreshold, one.intervalsOverThreshold);
    EXPECT_EQ(many.floodIntervals, one.floodIntervals);
    // The sizes are asserted before the loops, because the loops run over the first result and
    // index the second with the same counter.
    ASSERT_EQ(many.floods.size(), one.floods.size());
    for (std::size_t i = 0; i < one.floods.size(); ++i) {
        EXPECT_EQ(many.floods[i].start, one.floods[i].start);
        EXPECT_EQ(many.floods[i].end, one.floods[i].end);
        EXPECT_EQ(many.floods[i].alarms, one.floods[i].alarms);
        ASSERT_EQ(many.floods[i].top.size(), one.floods[i].top.size());
        // Compares place by place, so the ranking of the top tags is checked as well as their
        // counts, including tags with equal counts.
        for (std::size_t t = 0; t < one.floods[i].top.size(); ++t) {
            EXPECT_EQ(many.floods[i].top[t].tag, one.floods[i].top[t].tag);
            EXPECT_EQ(many.floods[i].top[t].alarms, one.floods[i].top[t].alarms);
        }
    }
    // An hour that is parted between two slices must appear once with the sum of both, not as two
    // entries; the size would show that first.
    ASSERT_EQ(many.hourly.size(), one.hourly.size());
    for (std::size_t i = 0; i < one.hourly.size(); ++i) {
        EXPECT_EQ(many.hourly[i].start, one.hourly[i].start);
        EXPECT_EQ(many.hourly[i].alarms, one.hourly[i].alarms);
    }
    // Compares the counts of the hours of the day in one step.
    EXPECT_EQ(many.byHourOfDay, one.byHourOfDay);
    ASSERT_EQ(many.chattering.size(), one.chattering.size());
    // The tag at each place is compared, which checks who chatters and in what order.
    for (std::size_t i = 0; i < one.chattering.size(); ++i) EXPECT_EQ(many.chattering[i].tag, one.chattering[i].tag);
    ASSERT_EQ(many.stale.size(), one.stale.size());
    for (std::size_t i = 0; i < one.stale.size(); ++i) EXPECT_EQ(many.stale[i].tag, one.stale[i].tag);
    EXPECT_EQ(many.standing.size(), one.standing.size());
    EXPECT_EQ(many.acknowledged, one.acknowledged);
    EXPECT_EQ(many.unacknowledged, one.unacknowledged);
    // Both sides are optional, so this also requires that both have a value or neither has.
    EXPECT_EQ(many.medianAckSeconds, one.medianAckSeconds);
    EXPECT_EQ(many.p90AckSeconds, one.p90AckSeconds);
}

// Past a million acknowledgements the median and 90th percentile of the
// delays are selected without gathering them: they must be the nearest ranks
// of the sorted delays, under 2^30 seconds of span (4-byte delays) and past
// it (8 bytes), with delays across several 16-bit digits.
TEST(AlarmFigures, ManyDelaysGiveTheNearestRanksOfTheirSortedList) {
    // Also the largest offset between tags, as a tag's number is added to its alarm times below.
    constexpr std::uint32_t kTags = 1000;
    // 1000 tags with 1100 pairs each give 1100000 delays from 2200000 events.
    constexpr std::uint64_t kPairs = 1100;  // a tag's alarms, each acknowledged before the next
    TagTable table;
    for (std::uint32_t tag = 0; tag < kTags; ++tag) table.AddTagCounts("T" + std::to_string(tag), 0, 0, 0);
    const EventTime t0 = *ParseEventTime("1990-01-01 00:00:00");
    // 1100 alarms at 2^17 seconds span about 144 million seconds, below 2^30 = 1073741824. At 2^35
    // seconds they span far more, so the two passes use the two widths of a delay.
    for (const EventTime spacing : {EventTime{1} << 17, EventTime{1} << 35}) {
        SCOPED_TRACE(spacing);
        // Reset for each spacing, so that the second pass does not depend on the first.
        std::uint64_t state = 3;
        TimedEvents events;
        std::vector<EventTime> delays;
        for (std::uint32_t tag = 0; tag < kTags; ++tag) {
            for (std::uint64_t i = 0; i < kPairs; ++i) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                // Each tag has its own grid of alarm times, shifted by its number, so alarms of
                // different tags interleave once sorted.
                const EventTime alarm = t0 + static_cast<EventTime>(i) * spacing + tag;
                // At most spacing - 1001, so the acknowledgement comes before the same tag's next
                // alarm and belongs to this one. The shift leaves 44 bits, enough to reach across
                // the wider spacing of 2^35.
                const EventTime delay = static_cast<EventTime>((state >> 20) % static_cast<std::uint64_t>(spacing - kTags));
                // The alarm is stored before its acknowledgement. This matters for a delay of 0,
                // where the two have the same time and their order decides whether the alarm
                // counts as acknowledged.
                events.push_back(TimedEvent{alarm, tag, kActive});
                events.push_back(TimedEvent{alarm + delay, tag, kAcknowledged});
                delays.push_back(delay);
            }
        }
        // The events were built tag by tag and must be put in time order first. The sort has to be
        // stable to keep an alarm ahead of an acknowledgement at the same second.
        std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
        // The plain sorted list is the reference from which the expected ranks are read.
        std::sort(delays.begin(), delays.end());
        // Fails if the limit for using threads is ever raised past this number of delays, since
        // the test would then no longer reach the code it is meant for.
        ASSERT_GT(delays.size(), tavrix::threads::kWorkForThreads);
        const std::size_t n = delays.size();
        for (const unsigned threads : {1U, 8U}) {
            const AlarmFigures f = ComputeAlarmFigures(table, events, 0, {}, threads);
            // Each alarm was given an acknowledgement before the tag's next alarm, so none may be
            // missed or counted twice.
            EXPECT_EQ(f.acknowledged, n);
            // The nearest rank of the median is n / 2 rounded up, less 1 for the index. With n =
            // 1100000 that is rank 550000, index 549999.
            EXPECT_EQ(f.medianAckSeconds, delays[(n + 1) / 2 - 1]) << threads;
            // 90 percent of n, rounded up in integers: (9 * 1100000 + 9) / 10 = 990000, so index
            // 989999. For n = 4 the same formula gives rank 4, the largest delay.
            EXPECT_EQ(f.p90AckSeconds, delays[(9 * n + 9) / 10 - 1]) << threads;
        }
    }
}

}  // namespace
}  // namespace tavrix::alarms

namespace tavrix::alarms {
namespace {

// The tag groups and the delays take 4 bytes under 2^30 seconds of span and
// 8 past it: a timeline of 40 years gives the figures that one of an hour gives.
TEST(AlarmFigures, ASpanOfDecadesGivesTheSameEpisodesAndDelays) {
    // The counts given for the two tags agree with the events below: A has one of each kind, B has
    // an alarm and an acknowledgement but no return to normal.
    TagTable table;
    table.AddTagCounts("A", 1, 1, 1);
    table.AddTagCounts("B", 0, 1, 1);
    const EventTime t0 = *ParseEventTime("1990-01-01 00:00:00");
    // The second value is 40 * 366 * 86400 = 1264896000 seconds, just past 2^30 = 1073741824. The
    // loop moves B's two events by it and leaves A's where they are, so each expected duration
    // stays the same.
    for (const EventTime later : {EventTime{1000}, EventTime{40} * 366 * kSecondsPerDay}) {
        SCOPED_TRACE(later);
        TimedEvents events;
        // A's episode runs from here for 200000 seconds, more than the 86400 seconds of the
        // 24-hour default. Its acknowledgement 100 seconds later does not end it.
        events.push_back(TimedEvent{t0, 0, kActive});
        events.push_back(TimedEvent{t0 + 100, 0, kAcknowledged});
        events.push_back(TimedEvent{t0 + 200000, 0, kInactive});
        // B's episode is not closed, so it stays open to the last event, 50 seconds later.
        events.push_back(TimedEvent{t0 + 200000 + later, 1, kActive});
        events.push_back(TimedEvent{t0 + 200050 + later, 1, kAcknowledged});
        for (const unsigned threads : {1U, 4U}) {
            const AlarmFigures f = ComputeAlarmFigures(table, events, 0, {}, threads);
            // A alone is stale: B's open episode is measured as 50 seconds, however far it lies
            // from the start of the timeline.
            ASSERT_EQ(f.stale.size(), 1u);
            EXPECT_EQ(f.stale[0].tag, 0u);
            // Measured from the alarm to the return to normal, not to the acknowledgement.
            EXPECT_EQ(f.stale[0].Seconds(), 200000);
            EXPECT_EQ(f.stale[0].End(), t0 + 200000);
            // A returned to normal, which leaves B as the one alarm still standing.
            ASSERT_EQ(f.standing.size(), 1u);
            // The start is a full time, not an offset, so it must include the whole shift in the
            // long case.
            EXPECT_EQ(f.standing[0].start, t0 + 200000 + later);
            // A standing alarm has no end, even though its length is measured to the last event.
            EXPECT_EQ(f.standing[0].End(), std::nullopt);
            EXPECT_EQ(f.acknowledged, 2u);
            // The delays are 100 for A and 50 for B. Of the sorted pair 50, 100 the median is rank
            // (2 + 1) / 2 = 1, the smaller one and not the mean of 75.
            EXPECT_EQ(f.medianAckSeconds, 50);
            // Rank (9 * 2 + 9) / 10 = 2 in integers, the larger delay.
            EXPECT_EQ(f.p90AckSeconds, 100);
        }
    }
}

}  // namespace
}  // namespace tavrix::alarms
