// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The day-by-day and whole-period figures on small hand-made timelines: one
// row for each rule that can be got wrong, each row checking the one figure
// that rule decides, for the merged timeline or for one source over the
// whole report's period.

#include "alarms/period_figures.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alarms/alarm_figures.h"
#include "alarms/alarm_options.h"
#include "alarms/report_timeline.h"
#include "hand_timeline.h"
#include "line/event_time.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"
#include "threads/run_parts.h"

namespace tavrix::alarms {
namespace {

std::string Time(EventTime time) { return EventTimeText(time).substr(5); }  // "MM-DDTHH:MM:SS"

// The figures of the merged timeline (`source` -1) or of one source alone, over the period of all.
struct Computed {
    // The name at position i is that of tag i in the events the figures came from: positions of
    // the merged table for the merged timeline, of the source's own table for one source. Describe
    // looks fleeting tags up here.
    std::vector<std::string> names;
    // Taken from all sources together even when the figures are of one, so that a source with no
    // event on some day still has that day, with zeros.
    std::optional<Period> period;
    PeriodFigures figures;
};

// Works in two steps: the figures of all the lines give the period, then the events are built a
// second time, as one source or merged, and ComputePeriodFigures runs on them over that period.
// Both ways must hand it events in time order, inside the period, with tags that are positions in
// `names`.
std::unique_ptr<Computed> Compute(const std::vector<std::string>& lines, const AlarmSettings& settings, int source,
                                  std::optional<std::int64_t> staleSeconds) {
    auto out = std::make_unique<Computed>();
    const std::unique_ptr<test::HandFigures> all = test::ComputeHandFigures(lines, settings);
    // Holds no period when no line has a time. The figures then come out empty or null, as the
    // rows named NoTimedLine expect.
    out->period = PeriodOf(all->figures);
    PeriodSettings periodSettings = PeriodSettingsOf(settings);
    // Replaces what the settings gave, so that a row can set a limit in seconds, such as 1800,
    // without an option text.
    if (staleSeconds) periodSettings.staleSeconds = *staleSeconds;

    TagTable merged;
    ReportTimeline timeline;
    std::vector<test::HandSource> sources = test::MakeHandSources(lines);
    if (source >= 0) {
        // A row naming a source that its lines do not have throws here rather than reading past
        // the end.
        test::HandSource& alone = sources.at(static_cast<std::size_t>(source));
        TimedEvents& events = alone.timeline.events;
        // The period was cut by the range too, and ComputePeriodFigures throws on an event outside
        // its period, so the events that the range leaves out have to go first.
        std::erase_if(events, [&](const TimedEvent& e) { return !settings.range.Holds(e.time); });
        // Stable, so that events of the same second keep the order of their lines. That order
        // decides figures: an acknowledgement at the alarm's own second is inside the episode when
        // it comes after the alarm and outside when it comes before.
        std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
        for (const cTagName& r : alone.table->Records()) out->names.push_back(r.m_TagName);
        out->figures = ComputePeriodFigures(out->period, events, periodSettings);
        return out;
    }
    std::uint16_t index = 0;
    for (test::HandSource& s : sources) {
        // Maps this source's tag positions to those of the merged table: entry p is the merged
        // position of the source's record p. It lasts for one turn of the loop, so AddSource must
        // be done with it when it returns.
        std::vector<std::uint32_t> toMerged;
        for (const cTagName& r : s.table->Records()) {
            // Adding comes before the lookup, so PositionOf finds the name and its result can be
            // dereferenced. A tag that two sources share has to end at one merged position, or its
            // episodes would be split in two. Maps made for earlier sources also need their
            // positions to stay put as later names come in.
            merged.AddTagCounts(r.m_TagName, r.m_InactiveEvents, r.m_ActiveEvents, r.m_AckedEvents);
            toMerged.push_back(static_cast<std::uint32_t>(*merged.PositionOf(r.m_TagName)));
        }
        // The timeline is moved out, so `s` must not be used for its events after this. Sources
        // are numbered from 0 in the order of the lines.
        timeline.AddSource(std::move(s.timeline), &toMerged, index++);
    }
    // The sources were added one after another, so times may start again at each of them. Sorting
    // has to come before the range is taken below.
    timeline.SortByTime();
    // A range keeps the merged table's positions: the events of the range
    // are a view of the time-ordered timeline.
    for (const cTagName& r : merged.Records()) out->names.push_back(r.m_TagName);
    out->figures = ComputePeriodFigures(out->period, timeline.Range(settings.range), periodSettings);
    return out;
}

// Prints with the stream's default six significant digits, which is the form of the expected
// texts: 1 alarm in 144 intervals reads 0.00694444.
std::string Number(const std::optional<double>& value) {
    if (!value) return "null";
    std::ostringstream out;
    out << *value;
    return out.str();
}

// One figure as short text, so that a row of the table can say what it must be.
std::string Describe(const Computed& c, const std::string& figure) {
    // A figure name that none of the branches knows leaves the text empty, so a misspelt name
    // fails against the row's expected text instead of passing unseen.
    const PeriodFigures& f = c.figures;
    std::ostringstream out;
    // A day reads as its date, its number of intervals (i), its alarms (a), the average of the two
    // and its peak. The means over whole days close the text, so they are there even when there is
    // no day: "whole: avg null peak null".
    if (figure == "daily") {
        for (const DayFigures& d : f.daily) {
            out << EventTimeText(d.date).substr(0, 10) << " " << d.intervals << "i " << d.alarms << "a avg "
                << d.AveragePer10Min() << " peak " << d.peak << "; ";
        }
        out << "whole: avg " << Number(f.dailyAveragePer10Min) << " peak " << Number(f.dailyPeakMean);
    } else if (figure == "silence") {
        // Start, end and length are all printed, because the length alone would not show which of
        // two equal silences was chosen, or that a silence runs to the period's aligned end. With
        // the range ended at 10:41 and the last event at 10:01:00, the silence ends at 10:50:00
        // and lasts 2940 s.
        if (f.longestSilence) {
            out << Time(f.longestSilence->start) << ".." << Time(f.longestSilence->end) << " "
                << f.longestSilence->Seconds() << "s";
        } else {
            out << "null";
        }
    } else if (figure == "per_day") {
        // The count is scaled to a full day: 150 alarms over a period of 12 hours read 300.
        out << Number(f.averagePerDay);
    } else if (figure == "hours") {
        // The share is of the clock hours that the period touches, part hours included. In the row
        // that starts at 10:50 and ends at 12:10 these are 10, 11 and 12; the 31 alarms all fall
        // in the first, which gives 1 hour and 33.3333 %.
        out << (f.hoursOver30 ? std::to_string(*f.hoursOver30) : "null") << " hours, "
            << Number(f.percentHoursOver30) << " %";
    } else if (figure == "fleeting") {
        // Tags are printed in the order they come, so the order itself is checked: most episodes
        // first, then the table's order. "A:2 C:1 B:1" has C before B because C's line came first.
        for (const FleetingTag& t : f.fleeting) out << c.names.at(t.tag) << ":" << t.episodes << " ";
        out << "in all " << f.fleetingEpisodes;
    } else if (figure == "stale") {
        // The count is of the day with the most stale episodes. With S of one hour, an alarm at
        // 22:59:58 is stale from 23:59:59, so if it ends after midnight it counts on both days,
        // and beside another stale episode on the second day it makes 2.
        out << (f.staleMostInADay ? std::to_string(*f.staleMostInADay) : "null");
    }
    return out.str();
}

constexpr auto Many = test::ManyLines;
constexpr auto Join = test::JoinLines;

// Goes through the option texts rather than setting fields, so the rows also depend on how the
// options are read. ApplyAlarmOptions returns a value when it refuses a text, and the expectation
// reports that instead of letting a row run on half-set settings unnoticed.
AlarmSettings Options(AlarmOptionText text) {
    AlarmSettings settings;
    EXPECT_FALSE(ApplyAlarmOptions(text, settings).has_value());
    return settings;
}

// A null `from` or `to` leaves that option unset, so the period takes that edge from the events.
AlarmSettings Range(const char* from, const char* to) {
    AlarmOptionText text;
    if (from != nullptr) text.from = from;
    if (to != nullptr) text.to = to;
    return Options(text);
}

AlarmSettings Fleeting(const char* seconds) {
    AlarmOptionText text;
    text.fleetingSeconds = seconds;
    return Options(text);
}

// The range is optional here, with the same meaning of null as in Range.
AlarmSettings StaleHours(const char* hours, const char* from = nullptr, const char* to = nullptr) {
    AlarmOptionText text;
    text.staleHours = hours;
    if (from != nullptr) text.from = from;
    if (to != nullptr) text.to = to;
    return Options(text);
}

struct PeriodCase {
    const char* name;
    std::vector<std::string> lines;
    // Empty braces in a row give the default settings: no range, fleeting up to 10 seconds and
    // stale past a day.
    AlarmSettings settings;
    std::string figure;  // which figure the row checks (see Describe)
    std::string expected;
    int source = -1;  // -1: the merged timeline; else that source ("--" separates them) over the period of all
    std::optional<std::int64_t> staleSeconds = std::nullopt;  // S in seconds in place of --stale-hours
};

// GoogleTest finds this by the type's namespace and uses it to print a failing row; without it the
// message would show the struct's raw bytes. It has to stay in the namespace of PeriodCase.
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }

class PeriodFiguresTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodFiguresTest, GivesWhatTheDefinitionsGive) {
    const PeriodCase& c = GetParam();
    // A new Computed for each row, so no row sees what another one left behind.
    const std::unique_ptr<Computed> computed = Compute(c.lines, c.settings, c.source, c.staleSeconds);
    EXPECT_EQ(Describe(*computed, c.figure), c.expected);
}

// Two consoles over 01-05 to 01-07: A is silent on 01-06, B has an alarm every 6 hours.
const std::vector<std::string> kTwoConsoles = Join({
    {"2026-01-05 00:00:00 A A1", "2026-01-05 08:00:00 I A1", "2026-01-07 16:00:00 A A1", "2026-01-07 23:59:59 I A1"},
    {"--"},
    Many("2026-01-05 00:00:00", 12, 6 * 3600, "A", "B1"),
});

// The daily means weigh whole days alone. Console 0 has 1, 0 and 1 alarms on three days of 144
// intervals, so its average is 2 / 432 = 0.00462963 and its mean peak 2 / 3. In the row cut at
// 12:00 and 06:00, the days of 72 and 36 intervals are listed but left out, and the mean is the
// middle day's 2 / 144 = 0.0138889. Names become part of the test names, so they must be unique
// and hold letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Timelines, PeriodFiguresTest,
    testing::Values(
        // Daily figures.
        PeriodCase{"AConsoleSilentForADayHasItsZeroDayOnThePeriodOfAll", kTwoConsoles, {}, "daily",
                   "2026-01-05 144i 1a avg 0.00694444 peak 1; 2026-01-06 144i 0a avg 0 peak 0; "
                   "2026-01-07 144i 1a avg 0.00694444 peak 1; whole: avg 0.00462963 peak 0.666667",
                   0},
        PeriodCase{"TheMergedTimelineHasTheAlarmsOfBoth", kTwoConsoles, {}, "daily",
                   "2026-01-05 144i 5a avg 0.0347222 peak 2; 2026-01-06 144i 4a avg 0.0277778 peak 1; "
                   "2026-01-07 144i 5a avg 0.0347222 peak 1; whole: avg 0.0324074 peak 1.33333"},
        PeriodCase{"ADayCutByTheRangeHoldsOnlyItsIntervalsAndWeighsNothing",
                   Join({Many("2026-01-05 12:00:00", 36, 100, "A", "T1"), Many("2026-01-06 10:00:00", 2, 1, "A", "T1"),
                         {"2026-01-07 05:59:59 A T2"}}),
                   Range("2026-01-05 12:00", "2026-01-07 06:00"), "daily",
                   "2026-01-05 72i 36a avg 0.5 peak 6; 2026-01-06 144i 2a avg 0.0138889 peak 2; "
                   "2026-01-07 36i 1a avg 0.0277778 peak 1; whole: avg 0.0138889 peak 2"},
        PeriodCase{"ADayOfEventsButNoAlarmHasZeroAndPeakZero",
                   {"2026-01-05 23:55:00 A T1", "2026-01-06 09:00:00 I T1", "2026-01-06 09:01:00 K T1",
                    "2026-01-07 00:05:00 A T1"},
                   {}, "daily",
                   "2026-01-05 1i 1a avg 1 peak 1; 2026-01-06 144i 0a avg 0 peak 0; 2026-01-07 1i 1a avg 1 peak 1; "
                   "whole: avg 0 peak 0"},
        PeriodCase{"NoWholeDayGivesNoDailyMeans", {"2026-01-05 10:00:00 A T1", "2026-01-06 09:59:59 A T1"}, {},
                   "daily", "2026-01-05 84i 1a avg 0.0119048 peak 1; 2026-01-06 60i 1a avg 0.0166667 peak 1; "
                            "whole: avg null peak null"},
        PeriodCase{"AConsoleWithNoTimedLineHasZeroDays",
                   {"2026-01-05 23:50:00 A T1", "2026-01-06 00:10:00 I T1", "--", "no time in the head A T2"}, {},
                   "daily", "2026-01-05 1i 0a avg 0 peak 0; 2026-01-06 2i 0a avg 0 peak 0; whole: avg null peak null", 1},
        PeriodCase{"NoTimedLineGivesNoDays", {"no time in the head A T1"}, {}, "daily", "whole: avg null peak null"},

        // Longest silence: events of any kind end it, on the period's edges.
        PeriodCase{"ASilentDayIsTheConsolesLongestSilence", kTwoConsoles, {}, "silence",
                   "01-05T08:00:00..01-07T16:00:00 201600s", 0},
        PeriodCase{"TheOtherConsoleIsNeverSilentLong", kTwoConsoles, {}, "silence",
                   "01-05T00:00:00..01-05T06:00:00 21600s", 1},
        PeriodCase{"AConsoleWithNoTimedLineIsSilentTheWholePeriod",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 11:05:00 I T1", "--", "no time in the head A T2"}, {},
                   "silence", "01-05T10:00:00..01-05T11:10:00 4200s", 1},
        PeriodCase{"ASilenceAtThePeriodsStart",
                   {"2026-01-05 10:45:00 A T1", "2026-01-05 10:50:00 I T1"}, Range("2026-01-05 10:00", nullptr),
                   "silence", "01-05T10:00:00..01-05T10:45:00 2700s"},
        PeriodCase{"ASilenceAtThePeriodsEndRunsToItsAlignedEnd",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:01:00 I T1"}, Range(nullptr, "2026-01-05 10:41"),
                   "silence", "01-05T10:01:00..01-05T10:50:00 2940s"},
        PeriodCase{"AnEventAtTheLastSecondLeavesOneSecondAtTheEnd",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:01 K T1", "2026-01-05 10:09:59 I T1"}, {},
                   "silence", "01-05T10:00:01..01-05T10:09:59 598s"},
        PeriodCase{"EqualSilencesGiveTheEarliest",
                   {"2026-01-05 10:10:00 A T1", "2026-01-05 10:20:00 I T1"},
                   Range("2026-01-05 10:00", "2026-01-05 10:30"), "silence", "01-05T10:00:00..01-05T10:10:00 600s"},
        PeriodCase{"EqualSilencesInsideGiveTheEarliest",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:04:00 I T1", "2026-01-05 10:08:00 A T1",
                    "2026-01-05 10:09:00 I T1"},
                   {}, "silence", "01-05T10:00:00..01-05T10:04:00 240s"},
        PeriodCase{"NoTimedLineGivesNoSilence", {"no time in the head A T1"}, {}, "silence", "null"},

        // Alarms a day and busy hours.
        PeriodCase{"OneHundredAndFiftyAlarmsADay", Many("2026-01-05 00:00:00", 150, 500, "A", "T1"),
                   Range("2026-01-05", "2026-01-06"), "per_day", "150"},
        PeriodCase{"OneHundredAndFiftyOneAlarmsADay", Many("2026-01-05 00:00:00", 151, 500, "A", "T1"),
                   Range("2026-01-05", "2026-01-06"), "per_day", "151"},
        PeriodCase{"AlarmsADayOverAPartOfADay", Many("2026-01-05 00:00:00", 150, 1, "A", "T1"),
                   Range("2026-01-05", "2026-01-05 12:00"), "per_day", "300"},
        PeriodCase{"AnHourOfExactlyThirtyIsNotOverThirty",
                   Join({Many("2026-01-05 10:00:00", 30, 100, "A", "T1"), Many("2026-01-05 11:00:00", 30, 10, "I", "T1")}),
                   {}, "hours", "0 hours, 0 %"},
        PeriodCase{"AnHourOfThirtyOneIsOverThirty",
                   Join({Many("2026-01-05 10:00:00", 31, 100, "A", "T1"), Many("2026-01-05 11:00:00", 3, 10, "A", "T1")}),
                   {}, "hours", "1 hours, 50 %"},
        PeriodCase{"ThirtyOneAlarmsAcrossTwoClockHoursAreNotAnHourOverThirty",
                   Many("2026-01-05 10:30:00", 31, 100, "A", "T1"), {}, "hours", "0 hours, 0 %"},
        PeriodCase{"TheHoursAreThoseOfHourlyWithThePartHoursAtTheEdges",
                   Many("2026-01-05 10:50:00", 31, 10, "A", "T1"), Range(nullptr, "2026-01-05 12:10"), "hours",
                   "1 hours, 33.3333 %"},
        PeriodCase{"NoTimedLineGivesNoHours", {"no time in the head A T1"}, {}, "hours", "null hours, null %"},

        // Fleeting: ended, end - start <= L, no acknowledgement between its alarm and its INACTIVE.
        PeriodCase{"EpisodesOfLMinusOneLAndLPlusOneSeconds",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:09 I T1", "2026-01-05 10:01:00 A T2",
                    "2026-01-05 10:01:10 I T2", "2026-01-05 10:02:00 A T3", "2026-01-05 10:02:11 I T3"},
                   {}, "fleeting", "T1:1 T2:1 in all 2"},
        PeriodCase{"TheLimitIsTheOption",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:04 I T1", "2026-01-05 10:01:00 A T2",
                    "2026-01-05 10:01:05 I T2", "2026-01-05 10:02:00 A T3", "2026-01-05 10:02:06 I T3"},
                   Fleeting("5"), "fleeting", "T1:1 T2:1 in all 2"},
        PeriodCase{"AnEpisodeWithinTheSameSecondIsFleeting",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:00 I T1"}, Fleeting("1"), "fleeting", "T1:1 in all 1"},
        PeriodCase{"AnAcknowledgementInsideAShortEpisodeKeepsItFromFleeting",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:03 K T1", "2026-01-05 10:00:05 I T1",
                    "2026-01-05 10:01:00 A T2", "2026-01-05 10:01:00 K T2", "2026-01-05 10:01:02 I T2",
                    "2026-01-05 10:02:00 A T3", "2026-01-05 10:02:04 K T3", "2026-01-05 10:02:04 I T3"},
                   {}, "fleeting", "in all 0"},
        PeriodCase{"AnAcknowledgementAfterALaterAlarmOfTheEpisodeIsInsideIt",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:02 A T1", "2026-01-05 10:00:03 K T1",
                    "2026-01-05 10:00:05 I T1"},
                   {}, "fleeting", "in all 0"},
        PeriodCase{"ARepeatedAlarmDoesNotRestartTheEpisode",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:08 A T1", "2026-01-05 10:00:12 I T1"}, {},
                   "fleeting", "in all 0"},
        PeriodCase{"AnAcknowledgementOutsideTheEpisodeChangesNothing",
                   {"2026-01-05 10:00:00 K T1", "2026-01-05 10:00:01 A T1", "2026-01-05 10:00:01 K T2",
                    "2026-01-05 10:00:05 I T1", "2026-01-05 10:00:05 K T1"},
                   {}, "fleeting", "T1:1 in all 1"},
        PeriodCase{"AnAcknowledgementAtTheAlarmsSecondButBeforeItInTheTimelineIsOutside",
                   {"2026-01-05 10:00:01 K T1", "--", "2026-01-05 10:00:01 A T1", "2026-01-05 10:00:05 I T1"}, {},
                   "fleeting", "T1:1 in all 1"},
        PeriodCase{"AnOpenEpisodeIsNotFleeting", {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:02 A T2"}, {},
                   "fleeting", "in all 0"},
        PeriodCase{"FleetingTagsByEpisodesThenTableOrder",
                   Join({{"2026-01-05 10:00:00 A C", "2026-01-05 10:00:01 I C", "2026-01-05 10:00:02 A B",
                          "2026-01-05 10:00:03 I B", "2026-01-05 10:00:04 A A", "2026-01-05 10:00:05 I A"},
                         {"2026-01-05 10:01:00 A A", "2026-01-05 10:01:01 I A"}}),
                   {}, "fleeting", "A:2 C:1 B:1 in all 4"},
        PeriodCase{"ASourcesFleetingTagsAreItsOwn",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:00:01 I T1", "--", "2026-01-05 10:00:00 A T2",
                    "2026-01-05 10:00:30 I T2", "2026-01-05 10:01:00 A T2", "2026-01-05 10:01:02 I T2"},
                   {}, "fleeting", "T2:1 in all 1", 1},

        // Stale on any day, S = 1 hour: stale at t when t - start > S and t not after its end.
        PeriodCase{"AnEpisodeStaleFromOneSecondBeforeMidnightCountsOnThatDay",
                   {"2026-01-05 22:59:58 A T1", "2026-01-05 23:59:59 I T1", "2026-01-06 00:00:00 A T2",
                    "2026-01-06 01:00:01 I T2"},
                   StaleHours("1"), "stale", "1"},
        PeriodCase{"AnEpisodeStaleFromJustAfterTheDaysLastSecondCountsOnThatDay",
                   {"2026-01-05 20:00:00 A T2", "2026-01-05 22:00:00 I T2", "2026-01-05 22:59:59 A T1",
                    "2026-01-06 00:00:00 I T1"},
                   StaleHours("1"), "stale", "2"},
        PeriodCase{"AnEpisodeStaleAcrossMidnightCountsOnBothDays",
                   {"2026-01-05 22:59:58 A T1", "2026-01-06 00:00:00 A T2", "2026-01-06 01:00:01 I T2",
                    "2026-01-06 01:00:01 I T1"},
                   StaleHours("1"), "stale", "2"},
        PeriodCase{"AnEpisodeOfExactlySHoursIsNeverStale",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 11:00:00 I T1"}, StaleHours("1"), "stale", "0"},
        PeriodCase{"AnEpisodeOfSHoursAndASecondIsStale",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 11:00:01 I T1"}, StaleHours("1"), "stale", "1"},
        PeriodCase{"AnEpisodeEndingAtMidnightIsStaleOnTheDayItEnds",
                   {"2026-01-05 10:00:00 A T1", "2026-01-06 00:00:00 I T1", "2026-01-06 10:00:00 A T2",
                    "2026-01-06 11:00:01 I T2"},
                   StaleHours("1"), "stale", "2"},
        PeriodCase{"AnOpenEpisodeIsStaleUpToTheLastEvent",
                   {"2026-01-05 23:30:00 A T1", "2026-01-06 00:30:01 K T2", "2026-01-06 09:00:00 A T3",
                    "2026-01-06 10:00:01 I T3"},
                   StaleHours("1"), "stale", "2"},
        PeriodCase{"AnOpenEpisodeOfExactlySHoursToTheLastEventIsNotStale",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 11:00:00 K T2"}, StaleHours("1"), "stale", "0"},
        PeriodCase{"ASourcesOpenEpisodeEndsAtItsOwnLastEvent",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:30:00 K T1", "--", "2026-01-05 12:00:00 A T2"},
                   StaleHours("1"), "stale", "0", 0},
        PeriodCase{"EpisodesStaleAtDifferentTimesOfADayCountTogether",
                   {"2026-01-05 01:00:00 A T1", "2026-01-05 03:00:00 I T1", "2026-01-05 05:00:00 A T1",
                    "2026-01-05 07:00:00 I T1", "2026-01-06 01:00:00 A T2", "2026-01-06 05:00:00 I T2"},
                   StaleHours("1"), "stale", "2"},
        PeriodCase{"AFractionOfAnHour",
                   {"2026-01-05 10:00:00 A T1", "2026-01-05 10:30:00 I T1", "2026-01-05 11:00:00 A T2",
                    "2026-01-05 11:30:01 I T2"},
                   {}, "stale", "1", -1, 1800},
        PeriodCase{"TheDefaultIsADay",
                   {"2026-01-05 10:00:00 A T1", "2026-01-06 10:00:00 I T1", "2026-01-06 11:00:00 A T2"}, {}, "stale",
                   "0"},
        PeriodCase{"NoTimedLineGivesNoStaleDay", {"no time in the head A T1"}, {}, "stale", "null"}),
    [](const testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

// A stale episode in AlarmFigures is one stale at some moment: the most in a
// day is never more than their number, and is at least 1 when there is one.
TEST(PeriodFigures, StaleDaysAgreeWithTheStaleEpisodes) {
    // The steps differ between alarms and INACTIVE lines, so episodes come out with many lengths.
    // The last INACTIVE of T2 is at 23:00 on 01-06 and its next alarm at 03:00 on 01-07, so that
    // episode stays open up to the last event, 84 hours on, and is stale even with the limit of 24
    // hours.
    const std::vector<std::string> lines = Join({Many("2026-01-05 00:00:00", 40, 3 * 3600 + 17, "A", "T1"),
                                                 Many("2026-01-05 02:00:00", 20, 7 * 3600 + 3, "I", "T1"),
                                                 Many("2026-01-05 01:00:00", 15, 5 * 3600, "A", "T2"),
                                                 Many("2026-01-06 01:00:00", 3, 11 * 3600, "I", "T2")});
    for (const char* hours : {"1", "2", "5", "24"}) {
        const AlarmSettings settings = StaleHours(hours);
        const std::unique_ptr<test::HandFigures> all = test::ComputeHandFigures(lines, settings);
        const std::unique_ptr<Computed> c = Compute(lines, settings, -1, std::nullopt);
        // Fatal, because the lines below dereference the figure.
        ASSERT_TRUE(c->figures.staleMostInADay.has_value());
        EXPECT_LE(*c->figures.staleMostInADay, all->figures.stale.size()) << hours;
        EXPECT_EQ(*c->figures.staleMostInADay != 0, !all->figures.stale.empty()) << hours;
    }
}

// Every figure of PeriodFigures and of the days and silence alone.
void ExpectSameFigures(const PeriodFigures& a, const PeriodFigures& b, unsigned threads) {
    // Fatal, since the loop indexes both lists by the size of the first. An ASSERT leaves this
    // function but not the test that called it, so the caller goes on to its next number of
    // threads.
    ASSERT_EQ(a.daily.size(), b.daily.size()) << threads;
    for (std::size_t d = 0; d < a.daily.size(); ++d) {
        EXPECT_TRUE(a.daily[d].date == b.daily[d].date && a.daily[d].intervals == b.daily[d].intervals &&
                    a.daily[d].alarms == b.daily[d].alarms && a.daily[d].peak == b.daily[d].peak)
            << threads << " threads, day " << d;
    }
    // Doubles are compared for equality on purpose, without a tolerance: the split into slices may
    // not change even the last bit of a figure.
    EXPECT_EQ(a.dailyAveragePer10Min, b.dailyAveragePer10Min) << threads;
    EXPECT_EQ(a.dailyPeakMean, b.dailyPeakMean) << threads;
    // Both silences must exist before they are dereferenced. Two absent ones would be equal too,
    // but fail here, so callers have to bring a timeline that has a silence.
    ASSERT_TRUE(a.longestSilence && b.longestSilence);
    EXPECT_EQ(a.longestSilence->start, b.longestSilence->start) << threads;
    EXPECT_EQ(a.longestSilence->end, b.longestSilence->end) << threads;
    EXPECT_EQ(a.averagePerDay, b.averagePerDay) << threads;
    EXPECT_EQ(a.hoursOver30, b.hoursOver30) << threads;
    EXPECT_EQ(a.percentHoursOver30, b.percentHoursOver30) << threads;
    ASSERT_EQ(a.fleeting.size(), b.fleeting.size()) << threads;
    for (std::size_t i = 0; i < a.fleeting.size(); ++i) {
        // The index stands for the rank, so a list with the right tags in another order fails.
        EXPECT_TRUE(a.fleeting[i].tag == b.fleeting[i].tag && a.fleeting[i].episodes == b.fleeting[i].episodes)
            << threads << " threads, fleeting " << i;
    }
    EXPECT_EQ(a.fleetingEpisodes, b.fleetingEpisodes) << threads;
    EXPECT_EQ(a.staleMostInADay, b.staleMostInADay) << threads;
}

// Two and a half days of bursts (10,000 events in an interval) among quiet
// intervals (up to 12), past the work below which one thread does it all:
// the slices on threads give the figures of one. The slices' edges fall
// within bursts, so intervals, hours and episodes (fleeting within 10 s,
// stale past 2 hours) go on across them; some tags have events on one side
// of the middle only. Three silences: one of `early` intervals and a second
// early on, then two of 12 and a second, the first across the middle of the
// events (the edge of two slices): the longest is the earliest of equals.
TEST(PeriodFigures, ThreadsGiveTheFiguresOfOneThread) {
    // The start is 05:10 on its day, on an interval's edge but inside a clock hour. The 345
    // intervals then fall into 113 on the first day, 144 on the second and 88 on the third, so the
    // daily means rest on one whole day between two parts.
    constexpr EventTime kStart = 20000 * kSecondsPerDay + 5 * kHourSeconds + 10 * 60;
    constexpr std::int64_t kIntervals = 345;
    const auto at = [](std::int64_t interval) { return kStart + interval * kIntervalSeconds; };
    // With 12 the early silence is as long as the two later ones and must win as the earliest;
    // with 11 it is shorter, and the one across the middle must win.
    for (const std::int64_t early : {12, 11}) {
        // A fixed seed, set again on each turn, so that a failure comes back on the next run.
        std::uint64_t state = 11;
        // A linear congruential generator modulo 2^64, where the unsigned overflow is the modulus.
        // The low bits of such a generator repeat after short cycles, so the top 31 are used.
        const auto next = [&](std::uint64_t below) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return (state >> 33) % below;
        };
        const auto kindOf = [&](std::uint32_t tag) {
            const std::uint64_t roll = next(100);
            // The roll is cut into three bands: below `inactive`, the next 15, and the rest. A
            // roll of 45 is an acknowledgement for tag 7 (bands 40, 15, 45) but an alarm for tag 5
            // (bands 2, 15, 83). The rare INACTIVE gives long episodes that turn stale, the common
            // one short episodes that are fleeting.
            const std::uint64_t inactive = tag % 5 == 0 ? 2 : 40;  // a fifth of the tags mostly stay active
            return roll < inactive ? kInactive : roll < inactive + 15 ? kAcknowledged : kActive;
        };
        // The intervals [from, to) of one side, of the tags below 60 and, one
        // event in 20, of the side's `own`.
        const auto side = [&](std::int64_t from, std::int64_t to, std::uint32_t own, TimedEvents& out) {
            for (std::int64_t interval = from; interval < to; ++interval) {
                // About three intervals in ten are bursts. With 10,000 events in 600 seconds, many
                // share a second, so a slice can begin between events of the same time.
                const std::uint64_t count = next(10) < 3 ? 10000 : next(13);
                // An index and not an iterator, because push_back may move the vector's storage.
                const std::size_t first = out.size();
                for (std::uint64_t i = 0; i < count; ++i) {
                    const auto tag = static_cast<std::uint32_t>(next(20) == 0 ? own : next(60));
                    // Braces evaluate from left to right, so the time is drawn before the kind,
                    // whatever the compiler. With parentheses the order of the draws would be
                    // open.
                    out.push_back(TimedEvent{at(interval) + static_cast<EventTime>(next(kIntervalSeconds)), tag, kindOf(tag)});
                }
                // Sorting the new interval's events is enough: intervals are added in time order,
                // so `out` stays sorted as a whole. The order of equal times does not matter here,
                // since the runs that are compared all get the same events.
                std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                          [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
            }
        };
        // A silence from the last second of interval `from` - 1 to the start of `to`.
        const auto silence = [&](std::int64_t from, std::int64_t to, TimedEvents& out) {
            // One second before the interval's start, so the gap is one second longer than its
            // intervals: from 150 to 162 it is 12 * 600 + 1 = 7201 s.
            out.push_back(TimedEvent{at(from) - 1, 1, kActive});
            out.push_back(TimedEvent{at(to), 2, kActive});
        };
        TimedEvents first;
        // The calls must follow each other in time, because nothing sorts the two sides
        // afterwards. Tag 60 occurs on the first side alone and tag 61 on the second, which leaves
        // tags with no event in some slices.
        side(0, 60, 60, first);
        silence(60, 60 + early, first);
        side(60 + early + 1, 150, 60, first);
        silence(150, 162, first);
        // The event that ends the middle silence moves over to begin the second side, so the
        // silence lies exactly between the two vectors. It has to be copied before pop_back
        // removes it.
        TimedEvents second{first.back()};
        first.pop_back();
        side(162, 250, 61, second);
        silence(250, 262, second);
        side(262, kIntervals, 61, second);
        // The sides made equal, so that the middle silence is between two slices of two.
        while (first.size() < second.size()) first.insert(first.end() - 1, TimedEvent{at(150) - 1, 7, kAcknowledged});
        while (second.size() < first.size()) second.insert(second.begin() + 1, TimedEvent{at(162), 7, kAcknowledged});
        // The fillers made above share the time of the event beside them and go on the far side of
        // it from the silence, so the joined events are still in time order and the silence keeps
        // its length.
        TimedEvents events = first;
        events.insert(events.end(), second.begin(), second.end());
        // Below this amount of work the threaded runs would take the one-thread path, and the
        // comparison would prove nothing.
        ASSERT_GT(events.size(), tavrix::threads::kWorkForThreads);

        const Period period{kStart, at(kIntervals)};
        // Stale past two hours, fleeting up to 10 seconds.
        const PeriodSettings settings{2 * kHourSeconds, 10};
        // The reference for the comparisons below: the same call with one thread.
        const PeriodFigures one = ComputePeriodFigures(period, events, settings, 1);
        // The figures are not empty ones that any split would give.
        ASSERT_EQ(one.daily.size(), 3u);  // a whole day between two parts of days
        ASSERT_TRUE(one.longestSilence && one.hoursOver30 && one.staleMostInADay);
        EXPECT_EQ(one.longestSilence->start, early == 12 ? at(60) - 1 : at(150) - 1) << early;
        // The period touches 58 clock hours, so these limits make sure that some are over 30 and
        // some are not.
        EXPECT_GT(*one.hoursOver30, 5u);
        EXPECT_LT(*one.hoursOver30, 50u);
        // There are 62 tags in all, 0 to 61, so most of them must have a fleeting episode.
        EXPECT_GT(one.fleeting.size(), 40u);
        EXPECT_GT(*one.staleMostInADay, 5u);
        for (const unsigned threads : {2U, 5U, 16U}) {
            ExpectSameFigures(one, ComputePeriodFigures(period, events, settings, threads), threads);
            const DaysAndSilence walked = DailyFiguresAndSilence(period, events, threads);
            // Starts as a copy of `one` and takes over the two figures that the shorter walk
            // gives. The other figures are equal by construction, so the comparison tests those
            // two.
            PeriodFigures days = one;
            days.daily = walked.daily;
            days.longestSilence = walked.longestSilence;
            ExpectSameFigures(one, days, threads);
        }
        // The same faults fail on threads as on one.
        TimedEvents unknown = events;
        // Kinds run from 0 to 2. The bad one is three quarters of the way in, not among the first
        // events, and its exception must still reach the caller of a run on threads.
        unknown[events.size() * 3 / 4].kind = 3;
        EXPECT_THROW(ComputePeriodFigures(period, unknown, settings, 4), std::invalid_argument);
        // Six intervals are an hour, so the shortened end is still on an interval's edge, and it
        // is the events after it that must be refused.
        EXPECT_THROW(ComputePeriodFigures(Period{kStart, at(kIntervals - 6)}, events, settings, 4), std::invalid_argument);
    }
}

// A million events within 8 seconds, so that one episode spans many slices:
// tag 0's is acknowledged in a slice where it has no other event (not
// fleeting), tag 1's is not (fleeting), tag 2's begins in one slice and ends
// in another. Every episode of more than 0 seconds is stale.
TEST(PeriodFigures, ThreadsJoinEpisodesAcrossSlices) {
    constexpr EventTime kStart = 20000 * kSecondsPerDay;
    // Just past the limit for threads, so that the slices are really used.
    const std::size_t n = tavrix::threads::kWorkForThreads + 4096;
    std::uint64_t state = 5;
    TimedEvents events(n);
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // One draw gives both values: the remainder by 50 picks a tag from 3 to 52, and the
        // quotient picks the kind. Tags 0, 1 and 2 are thus left free for the episodes placed by
        // hand.
        const auto roll = static_cast<std::uint32_t>(state >> 33);
        // i * 8 / n rises from 0 to 7 and never falls, so the events are in time order without a
        // sort.
        events[i] = TimedEvent{kStart + static_cast<EventTime>(i * 8 / n), 3 + roll % 50, static_cast<EventKind>(roll / 50 % 3)};
    }
    // Events are replaced in place, with their times kept, so the order and the number stay as
    // they were. Tags 0 and 1 run from second 0 to second 7 and tag 2 from second 2 to second 5,
    // all within the fleeting limit of 10 seconds. The acknowledgement in the middle is what keeps
    // tag 0 out.
    events.front() = TimedEvent{kStart, 0, kActive};
    events[1] = TimedEvent{kStart, 1, kActive};
    events[n / 3] = TimedEvent{events[n / 3].time, 2, kActive};
    events[n / 2] = TimedEvent{events[n / 2].time, 0, kAcknowledged};
    events[n * 2 / 3] = TimedEvent{events[n * 2 / 3].time, 2, kInactive};
    events[n - 2] = TimedEvent{events[n - 2].time, 1, kInactive};
    events.back() = TimedEvent{events.back().time, 0, kInactive};
    const Period period{kStart, kStart + kIntervalSeconds};
    // With a stale limit of 0, an episode is stale once it lasts into the next second.
    const PeriodSettings settings{0, 10};
    const PeriodFigures one = ComputePeriodFigures(period, events, settings, 1);
    // A tag with no fleeting episode is not in the list, so not finding it means 0.
    const auto fleetingOf = [&](std::uint32_t tag) {
        for (const FleetingTag& t : one.fleeting) {
            if (t.tag == tag) return t.episodes;
        }
        return std::uint64_t{0};
    };
    EXPECT_EQ(fleetingOf(0), 0u);
    EXPECT_EQ(fleetingOf(1), 1u);
    EXPECT_EQ(fleetingOf(2), 1u);
    // There are 53 tags, so more than 100 can be reached only when several episodes of one tag on
    // the same day are counted separately. An episode longer than 0 seconds crosses one of 7
    // changes of second, which puts the most possible at 53 * 7 = 371.
    EXPECT_GT(one.staleMostInADay.value_or(0), 100u);
    for (const unsigned threads : {3U, 16U}) {
        ExpectSameFigures(one, ComputePeriodFigures(period, events, settings, threads), threads);
    }
}

TEST(PeriodFigures, EventsOutsideThePeriodOrABadPeriodAreRefused) {
    // A single event at 1200, on the edge between two intervals, is enough to try the period's
    // limits.
    const TimedEvents events{TimedEvent{1200, 0, kActive}};
    // The event comes after this period, and before the next one.
    EXPECT_THROW(ComputePeriodFigures(Period{0, 600}, events, {}), std::invalid_argument);
    EXPECT_THROW(ComputePeriodFigures(Period{1800, 2400}, events, {}), std::invalid_argument);
    // 1000 lies between the interval edges 600 and 1200.
    EXPECT_THROW(ComputePeriodFigures(Period{0, 1000}, events, {}), std::invalid_argument);
    // No period is accepted for a timeline without events, as the table's rows show, but not when
    // there is an event to place.
    EXPECT_THROW(ComputePeriodFigures(std::nullopt, events, {}), std::invalid_argument);
    // The start belongs to the period: an event at exactly that second is inside.
    EXPECT_NO_THROW(ComputePeriodFigures(Period{1200, 1800}, events, {}));
}

TEST(PeriodFigures, SettingsComeFromTheOptions) {
    // The rows that leave the settings empty depend on these two defaults.
    const PeriodSettings defaults = PeriodSettingsOf(AlarmSettings{});
    EXPECT_EQ(defaults.staleSeconds, 24 * 3600);
    EXPECT_EQ(defaults.fleetingSeconds, 10u);
    AlarmOptionText text;
    text.staleHours = "3";
    text.fleetingSeconds = "42";
    // The hours must arrive as seconds, 3 as 10800, while the fleeting limit is in seconds
    // already.
    const PeriodSettings given = PeriodSettingsOf(Options(text));
    EXPECT_EQ(given.staleSeconds, 3 * 3600);
    EXPECT_EQ(given.fleetingSeconds, 42u);
}

// The hand-out's marks at the edges of their benchmarks, and no mark where a
// figure is counted at a threshold other than its benchmark's own.
TEST(MarkFigures, JudgesAtEachBenchmarkAndOnlyAtItsOwnThreshold) {
    // Twelve alarms 20 seconds apart end at 08:03:40, so they share the interval from 08:00 and
    // the period is that one interval.
    const auto hand = test::ComputeHandFigures(test::ManyLines("2026-03-01 08:00:00", 12, 20, "A", "PUMP"), {});
    // A missing row is reported as a failure of its own. Without that, the NotJudged returned here
    // would satisfy the checks that expect NotJudged.
    const auto markOf = [](const std::vector<MarkedFigure>& rows, Benchmark benchmark) {
        for (const MarkedFigure& row : rows) {
            if (row.benchmark == benchmark) return row.mark;
        }
        ADD_FAILURE() << "no row of benchmark " << static_cast<int>(benchmark);
        return Mark::NotJudged;
    };
    // Filled by hand and not computed from the alarms above, so each figure can be put exactly on
    // the edge of its benchmark.
    PeriodFigures period;
    // Stays 0 through all the cases while the mark changes, so the mark follows the percentage and
    // not the count of hours.
    period.hoursOver30 = 0;
    period.staleMostInADay = 0;
    struct Case {
        double perDay;
        double percentHours;
        std::uint64_t staleDay;
        std::uint64_t fleeting;
        Mark perDayMark, hoursMark, staleMark, fleetingMark;
    };
    // The first row has values on or just inside the limits, the second just past them. 150 a day
    // is Within, 150.5 to 300 Manageable and 300.5 Above; for the hours 1 % itself is already
    // Above; 4 stale are Within and 5 are not; a single fleeting episode is Above.
    for (const Case& c : std::vector<Case>{
             {150.0, 0.99, 4, 0, Mark::Within, Mark::Within, Mark::Within, Mark::Within},
             {150.5, 1.0, 5, 1, Mark::Manageable, Mark::Above, Mark::Above, Mark::Above},
             {300.0, 0.0, 0, 0, Mark::Manageable, Mark::Within, Mark::Within, Mark::Within},
             {300.5, 0.0, 0, 0, Mark::Above, Mark::Within, Mark::Within, Mark::Within}}) {
        period.averagePerDay = c.perDay;
        period.percentHoursOver30 = c.percentHours;
        period.staleMostInADay = c.staleDay;
        period.fleetingEpisodes = c.fleeting;
        // Default settings, so that the figures were counted at the benchmarks' own thresholds and
        // are judged.
        const std::vector<MarkedFigure> rows = MarkFigures(hand->figures, period, {});
        EXPECT_EQ(markOf(rows, Benchmark::AveragePerDay), c.perDayMark) << c.perDay;
        EXPECT_EQ(markOf(rows, Benchmark::HoursOver30), c.hoursMark) << c.percentHours;
        EXPECT_EQ(markOf(rows, Benchmark::StaleOnAnyDay), c.staleMark) << c.staleDay;
        EXPECT_EQ(markOf(rows, Benchmark::Fleeting), c.fleetingMark) << c.fleeting;
    }
    // 12 alarms in the one interval: the peak above 10, the average of 12 above 1 and 2.
    const std::vector<MarkedFigure> standard = MarkFigures(hand->figures, period, {});
    EXPECT_EQ(markOf(standard, Benchmark::Peak10Min), Mark::Above);
    EXPECT_EQ(markOf(standard, Benchmark::AveragePer10MinAcceptable), Mark::Above);
    EXPECT_EQ(markOf(standard, Benchmark::IntervalsOverThreshold), Mark::Above);  // 1 interval of 1 is over 10
    EXPECT_EQ(markOf(standard, Benchmark::TimeInFlood), Mark::Above);

    AlarmSettings endOnly;  // the intervals over 10 stay judged, the floods do not
    // The end of a flood matters to the time in flood but not to which intervals are over the
    // threshold, so one mark goes and the other stays.
    endOnly.floodEnd = 4;
    const std::vector<MarkedFigure> ended = MarkFigures(hand->figures, period, endOnly);
    EXPECT_EQ(markOf(ended, Benchmark::IntervalsOverThreshold), Mark::Above);
    EXPECT_EQ(markOf(ended, Benchmark::TimeInFlood), Mark::NotJudged);
    // Moves the thresholds for floods, chattering and stale alarms off their defaults in one go.
    // The four benchmarks in the loop below depend on them and must lose their marks, though their
    // rows stay in the list.
    AlarmSettings other;
    other.floodStart = 20;
    other.floodEnd = 20;
    other.chatter = 2;
    other.staleHours = Hours{23, 500000000};
    const std::vector<MarkedFigure> unmarked = MarkFigures(hand->figures, period, other);
    for (const Benchmark benchmark : {Benchmark::IntervalsOverThreshold, Benchmark::TimeInFlood, Benchmark::Chattering,
                                      Benchmark::StaleOnAnyDay}) {
        EXPECT_EQ(markOf(unmarked, benchmark), Mark::NotJudged) << static_cast<int>(benchmark);
    }
    // Alarms a day depend on none of the changed settings, so this mark must survive them.
    EXPECT_EQ(markOf(unmarked, Benchmark::AveragePerDay), Mark::Above);  // 300.5 a day, as the last case left it
    // Without a period, no row.
    EXPECT_TRUE(MarkFigures(test::ComputeHandFigures({"no time in the head A T1"}, {})->figures, PeriodFigures{}, {}).empty());
}

}  // namespace
}  // namespace tavrix::alarms
