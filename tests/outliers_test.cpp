// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The events far from the rest: a table of timelines with what each must
// give, the edges at exactly 30 days and one second more, the example plant
// with a logger's boot line scanned for real, the messages word for word,
// and a brute-force model of the definition on random timelines.

#include "alarms/outliers.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alarms/alarm_figures.h"
#include "front_ends.h"
#include "line/event_time.h"
#include "scan/scan_run.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"
#include "test_folder.h"

namespace tavrix::alarms {
namespace {

// Text that does not parse is recorded as a test failure that quotes it, and 0 is returned so the
// test runs on instead of throwing on an empty optional.
EventTime At(const std::string& text) {  // "YYYY-MM-DD HH:MM:SS"
    const std::optional<EventTime> time = ParseEventTime(text);
    EXPECT_TRUE(time) << text;
    return time.value_or(0);
}

// `count` events from `first` on, `step` seconds apart, all of tag `tag`.
struct Burst {
    // A burst that gives only `first` is a single ACTIVE event of tag 0. A step of 0 puts all
    // `count` events on the same second.
    std::string first;
    int count = 1;
    int step = 0;
    std::uint32_t tag = 0;
    EventKind kind = kActive;
};

// The sort is stable, so events of one second keep the order they were given in. The row about
// equal times relies on this: of two events at 00:00:05, tag 5 is listed before tag 6 and must be
// the one reported. Time order also makes the kept events one unbroken run that a view can
// describe.
void InTimeOrder(TimedEvents& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
}

// The events of `bursts` in time order, equal times in the order given.
TimedEvents Ordered(const std::vector<Burst>& bursts) {
    TimedEvents events;
    for (const Burst& burst : bursts) {
        const EventTime first = At(burst.first);
        for (int i = 0; i < burst.count; ++i) {
            // The index is widened before the multiplication, so the offset is computed in 64
            // bits. With 620 events 4320 seconds apart the last offset is 619 * 4320 = 2674080
            // seconds, which is 30 days and 22:48:00.
            events.push_back(TimedEvent{first + std::int64_t{i} * burst.step, burst.tag, burst.kind});
        }
    }
    InTimeOrder(events);
    return events;
}

// What FindOutliers found, as one line a row can state.
std::string Describe(const Outliers& o, const TimedEvents& events) {
    // Each part of the result goes into one string, so a failing row shows the whole outcome and
    // not just the first field that differs. `events` must be the very vector given to
    // FindOutliers, because the pointer checks below compare addresses within it.
    std::string out = std::to_string(o.count) + " out";
    // The tag is printed beside the time because the time alone cannot tell two events of the same
    // second apart.
    if (o.first) out += ", first " + MessageTime(o.first->time) + " tag " + std::to_string(o.first->tag);
    if (o.firstBusyDay) {
        // The first ten characters of a message time are its date, "YYYY-MM-DD"; a busy day needs
        // no time of day.
        out += "; busy " + MessageTime(*o.firstBusyDay).substr(0, 10) + ".." + MessageTime(*o.lastBusyDay).substr(0, 10);
    } else {
        out += "; no busy day";
    }
    out += "; kept " + MessageTime(o.keptFrom) + ".." + MessageTime(o.keptUntil);
    if (!o.kept.empty()) {
        out += "; events " + MessageTime(o.kept.front().time) + ".." + MessageTime(o.kept.back().time);
        // The kept run is a view of the events given, not a copy.
        EXPECT_GE(o.kept.data(), events.data());
        EXPECT_LE(o.kept.data() + o.kept.size(), events.data() + events.size());
    }
    // Each event is either out or kept: the two counts must add up to the whole timeline, also
    // when it is empty.
    EXPECT_EQ(o.count + o.kept.size(), events.size());
    return out;
}

// A plant of three days: 100 events a day, 06:00 to 14:15 every 5 minutes.
const std::vector<Burst> kPlant = {{"2026-12-16 06:00:00", 100, 300, 1},
                                 {"2026-12-17 06:00:00", 100, 300, 2},
                                 {"2026-12-18 06:00:00", 100, 300, 3}};
// The window runs from 30 days before the start of the first busy day to 30 days after the end of
// the last one. The end of 2026-12-18 is midnight of 2026-12-19, and 30 days later is 2027-01-18
// 00:00:00. The upper edge is therefore 31 days after the date shown as the last busy day.
constexpr const char* kPlantTail = "; busy 2026-12-16..2026-12-18; kept 2026-11-16 00:00:00..2027-01-18 00:00:00";

// The plant gives 300 events, which keeps a few added ones below the 1 % that makes a day busy:
// with three added on one day, 3 * 100 is less than 303. A fourth on that day would make it busy
// (400 against 304) and move the window. The added bursts come after the plant's, which decides
// the order among equal times.
std::vector<Burst> PlantWith(std::vector<Burst> more) {
    std::vector<Burst> runs = kPlant;
    runs.insert(runs.end(), more.begin(), more.end());
    return runs;
}

TEST(Outliers, CaseTable) {
    struct Row {
        const char* what;
        std::vector<Burst> runs;
        std::string expected;
    };
    // A month of December 2026, 20 events a day (3.2 % each).
    const Burst month{"2026-12-01 00:00:00", 31 * 20, 4320, 1};
    // Each expected text follows from the share of each day. Around the month there are 622
    // events: a December day has 20 (2000 against 622, busy), while a lone event at the calendar's
    // end has 1 (100 against 622, not busy). In the last row the busy days lie less than 30 days
    // from both ends of the calendar, so the window is cut off there instead of running past it.
    const std::vector<Row> rows = {
        {"a boot line of 1970 before a three-day plant", PlantWith({{"1970-01-01 00:00:05", 1, 0, 7}}),
         std::string("1 out, first 1970-01-01 00:00:05 tag 7") + kPlantTail + "; events 2026-12-16 06:00:00..2026-12-18 14:15:00"},
        {"the first and the last second of the calendar around a month",
         {month, {"0001-01-01 00:00:00", 1, 0, 8}, {"9999-12-31 23:59:59", 1, 0, 9}},
         "2 out, first 0001-01-01 00:00:00 tag 8; busy 2026-12-01..2026-12-31; kept 2026-11-01 00:00:00..2027-01-31 00:00:00; "
         "events 2026-12-01 00:00:00..2026-12-31 22:48:00"},
        {"exactly 30 days before the first busy day stays", PlantWith({{"2026-11-16 00:00:00", 1, 0, 7}}),
         std::string("0 out") + kPlantTail + "; events 2026-11-16 00:00:00..2026-12-18 14:15:00"},
        {"a second more is out", PlantWith({{"2026-11-15 23:59:59", 1, 0, 7}}),
         std::string("1 out, first 2026-11-15 23:59:59 tag 7") + kPlantTail + "; events 2026-12-16 06:00:00..2026-12-18 14:15:00"},
        {"exactly 30 days after the last busy day's end stays", PlantWith({{"2027-01-18 00:00:00", 1, 0, 7}}),
         std::string("0 out") + kPlantTail + "; events 2026-12-16 06:00:00..2027-01-18 00:00:00"},
        {"a second more is out", PlantWith({{"2027-01-18 00:00:01", 1, 0, 7}}),
         std::string("1 out, first 2027-01-18 00:00:01 tag 7") + kPlantTail + "; events 2026-12-16 06:00:00..2026-12-18 14:15:00"},
        {"outliers at both ends: the first in time is the example",
         PlantWith({{"2040-05-05 05:05:05", 2, 1, 9}, {"1990-01-01 00:00:00", 1, 0, 8}}),
         std::string("3 out, first 1990-01-01 00:00:00 tag 8") + kPlantTail + "; events 2026-12-16 06:00:00..2026-12-18 14:15:00"},
        {"equal times: the first in scan order is the example",
         PlantWith({{"1970-01-01 00:00:05", 1, 0, 5}, {"1970-01-01 00:00:05", 1, 0, 6}}),
         std::string("2 out, first 1970-01-01 00:00:05 tag 5") + kPlantTail + "; events 2026-12-16 06:00:00..2026-12-18 14:15:00"},
        {"every event on one day", {{"2026-12-16 00:00:00", 50, 1000, 1}},
         "0 out; busy 2026-12-16..2026-12-16; kept 2026-11-16 00:00:00..2027-01-16 00:00:00; "
         "events 2026-12-16 00:00:00..2026-12-16 13:36:40"},
        {"one event alone is its own busy day", {{"2026-12-16 12:00:00", 1, 0, 1}},
         "0 out; busy 2026-12-16..2026-12-16; kept 2026-11-16 00:00:00..2027-01-16 00:00:00; "
         "events 2026-12-16 12:00:00..2026-12-16 12:00:00"},
        {"no event", {}, "0 out; no busy day; kept 0001-01-01 00:00:00..9999-12-31 23:59:59"},
        // 200 days of one event each: no day holds 1 %, so nothing measures
        // "the rest" and nothing is an outlier, not even 1970.
        {"no day holds 1 %", {{"2026-01-01 12:00:00", 200, 86400, 1}, {"1970-01-01 00:00:05", 1, 0, 7}},
         "0 out; no busy day; kept 0001-01-01 00:00:00..9999-12-31 23:59:59; events 1970-01-01 00:00:05..2026-07-19 12:00:00"},
        // 200 events: 2 on a day are exactly 1 % (busy), 1 is not.
        {"a day of exactly 1 % is busy",
         {{"2026-01-01 12:00:00", 1, 0, 7}, {"2026-03-01 12:00:00", 2, 1, 1}, {"2026-06-01 00:00:00", 197, 60, 2}},
         "1 out, first 2026-01-01 12:00:00 tag 7; busy 2026-03-01..2026-06-01; kept 2026-01-30 00:00:00..2026-07-02 00:00:00; "
         "events 2026-03-01 12:00:00..2026-06-01 03:16:00"},
        {"a quiet day between busy days far apart stays",
         {{"2026-01-01 00:00:00", 50, 60, 1}, {"2026-06-15 12:00:00", 1, 0, 7}, {"2026-12-31 00:00:00", 50, 60, 2}},
         "0 out; busy 2026-01-01..2026-12-31; kept 2025-12-02 00:00:00..2027-01-31 00:00:00; "
         "events 2026-01-01 00:00:00..2026-12-31 00:49:00"},
        {"the window ends at the calendar's ends",
         {{"0001-01-01 00:00:00", 1, 0, 7}, {"0001-01-05 00:00:00", 50, 60, 1},
          {"9999-12-30 00:00:00", 50, 60, 2}, {"9999-12-31 23:59:59", 1, 0, 8}},
         "0 out; busy 0001-01-05..9999-12-30; kept 0001-01-01 00:00:00..9999-12-31 23:59:59; "
         "events 0001-01-01 00:00:00..9999-12-31 23:59:59"},
    };
    for (const Row& row : rows) {
        // The events stay in a named variable because the result's kept run points into them while
        // Describe reads it.
        const TimedEvents events = Ordered(row.runs);
        EXPECT_EQ(Describe(FindOutliers(events), events), row.expected) << row.what;
    }
}

TEST(Outliers, KeptRangeHoldsExactlyTheKeptEvents) {
    // One event lies a second before the window, one exactly on its upper edge and one a second
    // after it. The last two share a day, but 2 of 303 events is still under 1 %, so that day does
    // not become busy.
    const TimedEvents events = Ordered(PlantWith({{"2026-11-15 23:59:59", 1, 0, 7}, {"2027-01-18 00:00:00", 1, 0, 7},
                                                   {"2027-01-18 00:00:01", 1, 0, 7}}));
    const Outliers o = FindOutliers(events);
    const TimeRange range = o.KeptRange();
    std::size_t held = 0;
    // The range is tested through Holds, as a filter would use it. The event exactly on the upper
    // edge must be held, so 301 of the 303 events are expected.
    for (const TimedEvent& e : events) held += range.Holds(e.time) ? 1 : 0;
    EXPECT_EQ(held, o.kept.size());
    EXPECT_EQ(o.count, 2u);
    EXPECT_EQ(kLastEventTime, MakeEventTime(9999, 12, 31, 23, 59, 59));
}

// The example plant as the scan reads it, with one logger boot line of 1970.
TEST(Outliers, ExamplePlantWithABootLine) {
    test::TestFolder folder;
    // The plant is copied because boot.log is added to the folder that is scanned; the example
    // folder itself must not gain that file.
    for (const auto& entry : std::filesystem::directory_iterator(TAVRIX_SOURCE_DIR "/examples/plant")) {
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
    }
    folder.Write("boot.log", "1970-01-01 00:00:05 logger: ACTIVE 00:00:05 BOOT\n");
    test::NullFrontEnd frontEnd(folder.Path());
    TagTable table;
    Timeline timeline;
    // One scan fills the table and the timeline together, so an event's tag is an index into this
    // table's records.
    const ScanSummary summary =
        RunScan(frontEnd, frontEnd.folderText, CountingStrategy::OneFileAfterTheOther(), {table, &timeline});
    ASSERT_FALSE(frontEnd.error);
    // This many events keep the single boot event well under 1 %. In a timeline of 100 events or
    // fewer, its day in 1970 would be busy itself and nothing would be out.
    ASSERT_GT(timeline.events.size(), 300u) << summary.lines;
    // Sorting brings the 1970 event to the front wherever its file came in the scan, which is why
    // the kept run is expected to start at the second event.
    InTimeOrder(timeline.events);

    const Outliers o = FindOutliers(timeline.events);
    ASSERT_EQ(o.count, 1u);
    ASSERT_TRUE(o.first);
    EXPECT_EQ(table.Records()[o.first->tag].m_TagName, "BOOT");
    EXPECT_EQ(o.kept.size(), timeline.events.size() - 1);
    EXPECT_EQ(o.kept.data(), timeline.events.data() + 1);
    // With a count of one the message says "event" and "leaves it out"; the plural wording is
    // checked in the next test.
    EXPECT_EQ(OutlierWarning(o, table.Records()[o.first->tag].m_TagName, false),
              "1 event far from the rest (more than 30 days before 2026-12-16 or after 2026-12-18), "
              "the first 1970-01-01 00:00:05 BOOT ACTIVE; --drop-outliers leaves it out");
}

TEST(Outliers, WarningText) {
    // The two outliers differ in kind and lie on opposite sides of the plant, so the message must
    // take its time and kind from the earlier one, which is INACTIVE.
    const TimedEvents events = Ordered(PlantWith({{"1970-01-01 00:00:05", 1, 0, 7, kInactive},
                                                   {"2030-01-01 00:00:00", 1, 0, 7, kActive}}));
    const Outliers o = FindOutliers(events);
    // The caller shows the name as it shows names: here one it quoted.
    EXPECT_EQ(OutlierWarning(o, "'A B'", false),
              "2 events far from the rest (more than 30 days before 2026-12-16 or after 2026-12-18), "
              "the first 1970-01-01 00:00:05 'A B' INACTIVE; --drop-outliers leaves them out");
    // The last argument says that the outliers were already dropped: the same facts then end with
    // what was done instead of the advice to use the option.
    EXPECT_EQ(OutlierWarning(o, "X", true),
              "2 events far from the rest (more than 30 days before 2026-12-16 or after 2026-12-18), "
              "the first 1970-01-01 00:00:05 X INACTIVE; left out of the figures (--drop-outliers)");
    EXPECT_EQ(KindWord(kAcknowledged), "ACKNOWLEDGED");
}

TEST(LongPeriod, RefusedPastThreeHundredSixtySixDays) {
    // The limit is a length, not a calendar year: exactly 366 days still passes, and ten minutes
    // more does not. The ordinary year 2025 has 365 days and stays below it.
    const struct {
        const char* start;
        const char* end;
        bool longPeriod;
    } rows[] = {
        {"2024-01-01 00:00:00", "2025-01-01 00:00:00", false},  // a leap year: 366 days
        {"2024-01-01 00:00:00", "2025-01-01 00:10:00", true},   // and one interval more
        {"2025-01-01 00:00:00", "2026-01-01 00:00:00", false},
        {"0001-01-01 00:00:00", "9999-12-31 23:50:00", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsLongPeriod(Period{At(row.start), At(row.end)}), row.longPeriod) << row.start << " " << row.end;
    }
}

// The period is known before any figure is made, and it is the figures' own.
TEST(LongPeriod, PeriodOfTheEventsIsThatOfTheFigures) {
    TagTable table;
    // Two names are added so that the tags 0 and 1 of the events below both have a record in the
    // table.
    for (const char* name : {"A", "B"}) table.AddTagCounts(name, 0, 1, 0);
    const TimedEvents events = Ordered({{"2026-12-16 06:03:00", 3, 4000, 0}, {"2026-12-18 23:55:01", 1, 0, 1}});
    // The rows leave both ends open, set one end, or set both. 00:05:00 and 00:00:01 do not fall
    // on a ten-minute boundary, so both ways must round alike. The last row ends years before the
    // first event, and a period is still expected.
    const struct {
        std::optional<std::string> from;
        std::optional<std::string> to;
    } rows[] = {
        {std::nullopt, std::nullopt},
        {"2026-12-01 00:05:00", std::nullopt},
        {std::nullopt, "2027-01-01 00:00:00"},
        {std::nullopt, "2026-12-20 00:00:01"},
        {"2020-01-01 00:00:00", "2023-01-01 00:00:00"},
    };
    for (const auto& row : rows) {
        AlarmSettings settings;
        // An end that the row leaves out keeps the default of the settings, as if the option had
        // not been given.
        if (row.from) settings.range.from = At(*row.from);
        if (row.to) settings.range.to = At(*row.to);
        const std::optional<Period> expected = PeriodOf(ComputeAlarmFigures(table, events, 0, settings));
        const std::optional<Period> period = PeriodOfEvents(events, settings.range);
        // Both must be present before they are dereferenced below; two empty results would
        // otherwise look like agreement.
        ASSERT_TRUE(period && expected);
        EXPECT_EQ(period->start, expected->start);
        EXPECT_EQ(period->end, expected->end);
    }
    // Without events and without given ends there is nothing to take a period from.
    EXPECT_FALSE(PeriodOfEvents({}, TimeRange{}));
}

TEST(LongPeriod, MessageNamesTheEventsAndTheWayOut) {
    // A period's end is the first second after it. Here that is the midnight after 9999-12-31,
    // which has no text of its own to parse, so 600 seconds are added to the start of the last ten
    // minutes.
    const Period calendar{At("0001-01-01 00:00:00"), At("9999-12-31 23:50:00") + 600};
    EXPECT_EQ(LongPeriodMessage("hourly", calendar, At("0001-01-01 00:00:00"), At("9999-12-31 23:59:59"), false),
              "the events run from 0001-01-01 00:00:00 to 9999-12-31 23:59:59, longer than 366 days for the hourly "
              "figures; give --from and --to, or --long-period");
    // --from and --to that widen the period past 366 days: the period is named too, up to its last second.
    const Period widened{At("2020-01-01 00:00:00"), At("2023-01-01 00:00:00")};
    // The end is shown one second earlier, as 2022-12-31 23:59:59. The length is 366 + 365 + 365 =
    // 1096 days, since 2020 is a leap year.
    EXPECT_EQ(LongPeriodMessage("hourly and daily", widened, At("2022-12-16 06:00:32"), At("2022-12-18 17:59:00"), true),
              "the period from 2020-01-01 00:00:00 to 2022-12-31 23:59:59 (1096 days) is longer than 366 days for the "
              "hourly and daily figures (events run from 2022-12-16 06:00:32 to 2022-12-18 17:59:00); give --from and "
              "--to at most 366 days apart, or --long-period");
}

// The definition read literally, event by event, with a map of day counts,
// against FindOutliers on random timelines whose clusters, stragglers and
// far dates fall on and beside the edges.
TEST(Outliers, AgreesWithTheDefinitionOnRandomTimelines) {
    // The fixed seed gives the same timelines on each run, so a round number in a failure can be
    // reproduced. Inserting or removing a draw changes all that follow.
    std::mt19937_64 random(29);
    // Gives a number from 0 to bound - 1; the bound must be above zero.
    const auto Below = [&](std::int64_t bound) {
        return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(bound));
    };
    const EventTime base = At("2026-06-01 00:00:00");
    // Offsets from the midnight that starts a day. Subtracted, 30 days is the lower edge of a
    // window starting at that day. Added, 30 days plus one day is the upper edge, because that
    // side is measured from the day's end. The neighbours one second off catch a wrong comparison.
    const std::int64_t edges[] = {0, 1, -1, kOutlierDistanceSeconds, kOutlierDistanceSeconds + 1,
                                  kOutlierDistanceSeconds - 1, kOutlierDistanceSeconds + kSecondsPerDay,
                                  kOutlierDistanceSeconds + kSecondsPerDay + 1};
    int withOutliers = 0;
    int onAnEdge = 0;  // an event exactly 30 days off, which stays
    for (int round = 0; round < 3000; ++round) {
        TimedEvents events;
        std::vector<EventTime> clusterDays;
        // There may be no cluster, and a cluster may get no event, so empty timelines and ones
        // without a busy day occur too.
        const int clusters = static_cast<int>(random() % 4);
        for (int c = 0; c < clusters; ++c) {
            const EventTime day = base + Below(60) * kSecondsPerDay;
            clusterDays.push_back(day);
            const std::int64_t count = Below(80);
            for (std::int64_t i = 0; i < count; ++i) {
                events.push_back({day + Below(kSecondsPerDay), static_cast<std::uint32_t>(c), kActive});
            }
        }
        const int stragglers = static_cast<int>(random() % 8);
        for (int s = 0; s < stragglers; ++s) {
            // Most beside a cluster's day, where the edges of a busy day lie.
            const EventTime day = !clusterDays.empty() && random() % 4 != 0
                                      ? clusterDays[random() % clusterDays.size()]
                                      : base + Below(60) * kSecondsPerDay;
            // The offset is drawn for either side of the day, although each edge is exact on one
            // side only; the other draws land inside or beyond the window.
            std::int64_t off = edges[random() % std::size(edges)];
            if (random() % 2) off = -off;
            EventTime t = day + off;
            if (random() % 3 == 0) t += Below(200 * kSecondsPerDay) - 100 * kSecondsPerDay;  // anywhere near
            if (random() % 10 == 0) t = (random() % 2) ? 0 : kLastEventTime;
            events.push_back({t, 100u + static_cast<std::uint32_t>(s), kInactive});
        }
        InTimeOrder(events);

        // The map goes through the days in ascending order, so the first busy day met is the
        // earliest and the last one assigned is the latest.
        std::map<EventTime, std::uint64_t> perDay;
        for (const TimedEvent& e : events) ++perDay[FloorTo(e.time, kSecondsPerDay)];
        std::optional<EventTime> firstBusy;
        std::optional<EventTime> lastBusy;
        for (const auto& [day, count] : perDay) {
            // Multiplying instead of dividing keeps the 1 % exact in whole numbers: 2 of 200 gives
            // 200 >= 200 and is busy, 2 of 201 is not.
            if (count * 100 >= events.size()) {
                if (!firstBusy) firstBusy = day;
                lastBusy = day;
            }
        }
        std::vector<std::size_t> keptAt;
        std::optional<std::size_t> firstOut;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const EventTime t = events[i].time;
            // Without a busy day the test stops at `firstBusy`, so nothing is out and the empty
            // `lastBusy` is not read. The strict comparison keeps an event exactly 30 days away.
            const bool out = firstBusy && (*firstBusy - t > kOutlierDistanceSeconds ||
                                           t - (*lastBusy + kSecondsPerDay) > kOutlierDistanceSeconds);
            if (!out) keptAt.push_back(i);
            else if (!firstOut) firstOut = i;
        }

        const Outliers o = FindOutliers(events);
        withOutliers += o.count > 0 ? 1 : 0;
        // Counts rounds, not events. The check for a busy day is needed because the window is
        // otherwise the whole calendar, and an event on its first or last second would count as an
        // edge.
        onAnEdge += std::any_of(events.begin(), events.end(), [&](const TimedEvent& e) {
            return firstBusy && (e.time == o.keptFrom || e.time == o.keptUntil);
        }) ? 1 : 0;
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(o.firstBusyDay, firstBusy);
        EXPECT_EQ(o.lastBusyDay, lastBusy);
        // Stops the test on a mismatch, since the checks below would only repeat it in other
        // forms.
        ASSERT_EQ(o.count, events.size() - keptAt.size());
        ASSERT_EQ(o.first.has_value(), firstOut.has_value());
        if (firstOut) {
            EXPECT_EQ(o.first->time, events[*firstOut].time);
            EXPECT_EQ(o.first->tag, events[*firstOut].tag);
        }
        // Only a timeline without events leaves this empty: a busy day's own events are always
        // inside the window, and without a busy day all are kept.
        if (!keptAt.empty()) {
            EXPECT_EQ(o.kept.data(), events.data() + keptAt.front());
            // Indices without a gap satisfy last - first + 1 = count, as 3, 4, 5 give 5 - 3 + 1 =
            // 3. Only then can one view hold the kept events.
            EXPECT_EQ(keptAt.back() - keptAt.front() + 1, keptAt.size());  // one run
        }
    }
    // The timelines reach what they are made for.
    EXPECT_GT(withOutliers, 300);
    // These lower bounds keep the comparison meaningful: a change to the generator that no longer
    // produced outliers or edge hits would fail here instead of passing with nothing tested.
    EXPECT_GT(onAnEdge, 30);
}

}  // namespace
}  // namespace tavrix::alarms
