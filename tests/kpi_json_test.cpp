// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The kpi format and the page's Alarm rate section, written from hand-made
// timelines: the keys and types read back by Python's json module, the
// numbers as the figures give them, names as the other formats write them.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alarms/alarm_options.h"
#include "hand_timeline.h"
#include "json_paths.h"
#include "program_run.h"
#include "alarms/period_figures.h"
#include "report/alarm_section.h"
#include "report/kpi_json.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::ComputeHandFigures;
using test::ManyLines;

constexpr auto Join = test::JoinLines;

// A day with a bit of everything: a flood, a chattering tag, a stale and a
// standing alarm, acknowledgements, a name that is not UTF-8 and untimed lines.
std::vector<std::string> Busy() {
    return Join({ManyLines("2026-03-01 08:00:00", 12, 20, "A", "PUMP\xFF"),
                 ManyLines("2026-03-01 08:10:00", 6, 30, "A", "VALVE 2"),
                 {"2026-03-01 08:30:00 K PUMP\xFF", "2026-02-27 23:00:00 A OLD", "2026-03-01 09:00:00 I OLD",
                  "2026-03-01 12:00:00 A OPEN", "no time in the head A OPEN", "2026-03-01 12:30:00 K OPEN"}});
}

TEST(KpiJson, KeysAndTypesAreThoseOfTheSchema) {
    const test::TestFolder folder;
    const auto busy = ComputeHandFigures(Busy(), {});
    const auto none = ComputeHandFigures({"no time in the head A T1"}, {});
    alarms::AlarmSettings ranged;
    alarms::AlarmOptionText range;
    range.from = "2026-03-01 08:05";
    range.to = "2026-03-01 08:20";
    ASSERT_FALSE(alarms::ApplyAlarmOptions(range, ranged));
    const auto part = ComputeHandFigures(Busy(), ranged);
    folder.Write("busy.json", report::FormatKpiJson(busy->merged, busy->figures));
    folder.Write("none.json", report::FormatKpiJson(none->merged, none->figures));
    folder.Write("part.json", report::FormatKpiJson(part->merged, part->figures));
    const test::ProgramRun run = test::RunProgram(
        "/usr/bin/python3", {TAVRIX_KPI_SCHEMA_SCRIPT, folder / "busy.json", folder / "none.json", folder / "part.json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST(KpiJson, FiguresAsTheDefinitionsGiveThem) {
    const auto busy = ComputeHandFigures(Busy(), {});
    const std::string text = report::FormatKpiJson(busy->merged, busy->figures);
    std::map<std::string, std::string> kpi = test::ReadJsonPathsWithPython(text);
    EXPECT_EQ(kpi["events.timed"], "23");
    EXPECT_EQ(kpi["events.untimed"], "1");
    // 20 alarms of the table: 12 + 6 + 1 + 1 timed and one untimed; the top 10 are all of them.
    EXPECT_EQ(kpi["top10_share_percent"], "100.0");
    EXPECT_EQ(kpi["period.start"], "2026-02-27T23:00:00");
    EXPECT_EQ(kpi["period.end"], "2026-03-01T12:40:00");
    EXPECT_EQ(kpi["period.intervals"], "226");  // 37 h 40 min
    EXPECT_EQ(kpi["alarms"], "20");
    EXPECT_EQ(kpi["average_per_10min"], "0.08849557522123894");  // 20 / 226, every digit
    EXPECT_EQ(kpi["average_per_hour"], "0.5309734513274337");
    EXPECT_EQ(kpi["peak_10min.alarms"], "12");
    EXPECT_EQ(kpi["intervals_over_threshold"], "1");
    EXPECT_EQ(kpi["floods"], "1");
    EXPECT_EQ(kpi["floods[0].end"], "2026-03-01T08:20:00");
    EXPECT_EQ(kpi["floods[0].top[0].tag"], "PUMP\xC3\xBF");  // 0xFF read as Windows-1252
    EXPECT_EQ(kpi["floods[0].top[0].tag_hex"], "50554d50ff");
    EXPECT_EQ(kpi["floods[0].top[0].alarms"], "12");
    // PUMP has 3 alarms within 60 s; VALVE 2's are 30 s apart, so at most 2.
    EXPECT_EQ(kpi["chattering"], "1");
    EXPECT_EQ(kpi["chattering[0].most_in_60s"], "3");
    EXPECT_EQ(kpi["chattering[0].alarms"], "12");
    EXPECT_EQ(kpi["stale"], "1");
    EXPECT_EQ(kpi["stale[0].tag"], "OLD");
    EXPECT_EQ(kpi["stale[0].end"], "2026-03-01T09:00:00");
    EXPECT_EQ(kpi["stale[0].hours"], "34.0");
    EXPECT_EQ(kpi["standing"], "3");
    EXPECT_EQ(kpi["standing[0].since"], "2026-03-01T08:00:00");
    EXPECT_EQ(kpi["standing[1].tag"], "VALVE 2");
    EXPECT_EQ(kpi["standing[2].tag"], "OPEN");
    EXPECT_EQ(kpi["acknowledgement.acknowledged"], "2");
    EXPECT_EQ(kpi["acknowledgement.unacknowledged"], "18");
    // Delays of 1580 s (PUMP, from its last alarm at 08:03:40) and 1800 s: nearest rank.
    EXPECT_EQ(kpi["acknowledgement.median_seconds"], "1580.0");
    EXPECT_EQ(kpi["acknowledgement.p90_seconds"], "1800.0");
    EXPECT_EQ(kpi["hourly"], "38");
    EXPECT_EQ(kpi["hourly[0].start"], "2026-02-27T23:00:00");
    EXPECT_EQ(kpi["hourly[37].start"], "2026-03-01T12:00:00");
}

TEST(KpiJson, WithoutATimedEventTheFiguresAreNull) {
    const auto none = ComputeHandFigures({"no time in the head A T1", "no time in the head K T1"}, {});
    std::map<std::string, std::string> kpi =
        test::ReadJsonPathsWithPython(report::FormatKpiJson(none->merged, none->figures));
    EXPECT_EQ(kpi["period"], "null");
    EXPECT_EQ(kpi["average_per_10min"], "null");
    EXPECT_EQ(kpi["peak_10min"], "null");
    EXPECT_EQ(kpi["percent_time_in_flood"], "null");
    EXPECT_EQ(kpi["alarms"], "0");
    EXPECT_EQ(kpi["hourly"], "0");
    EXPECT_EQ(kpi["acknowledgement.acknowledged"], "0");
    EXPECT_EQ(kpi["acknowledgement.median_seconds"], "null");
    // The table still has its alarm: the share keeps its own rule.
    EXPECT_EQ(kpi["top10_share_percent"], "100.0");
    const auto empty = ComputeHandFigures({"no time in the head I T1"}, {});
    EXPECT_EQ(test::ReadJsonPathsWithPython(report::FormatKpiJson(empty->merged, empty->figures))["top10_share_percent"],
              "null");
}

// ---------------------------------------------------------------------------
// The Alarm rate section of the page.

// The section as the report run feeds it, with the floods' orders of `hand`
// and no day-by-day figures.
std::string AlarmSectionOf(const test::HandFigures& hand, const report::AlarmSectionLimits& limits = {}) {
    static const alarms::PeriodFigures noDays;
    const alarms::HandoutOrders orders = alarms::OrderForHandout(hand.figures);
    return report::FormatAlarmSection(hand.merged, hand.figures, {}, {noDays, orders, {}}, limits);
}

TEST(AlarmSection, ShowsTheChartsAndTheDetails) {
    const auto busy = ComputeHandFigures(Busy(), {});
    const std::string html = AlarmSectionOf(*busy);
    EXPECT_NE(html.find("<h2>Alarm rate</h2>"), std::string::npos);
    EXPECT_NE(html.find("From <strong>2026-02-27 23:00</strong> to <strong>2026-03-01 12:40</strong>"),
              std::string::npos);
    // The figures and their marks are the summary page's now.
    EXPECT_EQ(html.find("alarm-benchmarks"), std::string::npos);
    EXPECT_NE(html.find("PUMP<span class=\"x\">\\xFF</span>"), std::string::npos);
    EXPECT_NE(html.find("id=\"alarm-rate-chart\""), std::string::npos);
    EXPECT_NE(html.find("<title id=\"alarm-rate-chart-title\">Alarms in each hour of the period</title>"),
              std::string::npos);
    // Ticks only at midnight and 6, 12, 18 o'clock: the period starts at 23:00.
    EXPECT_NE(html.find(">02-28</text>"), std::string::npos);
    EXPECT_NE(html.find(">06:00</text>"), std::string::npos);
    EXPECT_EQ(html.find(">23:00</text>"), std::string::npos);
    EXPECT_NE(html.find("<table id=\"alarm-rate-chart-numbers\">"), std::string::npos);
    EXPECT_NE(html.find("<table id=\"busiest-hours\""), std::string::npos);
    EXPECT_NE(html.find("How these figures are counted."), std::string::npos);
}

TEST(AlarmSection, SaysSoInOneLineWithoutTimedEvents) {
    const auto none = ComputeHandFigures({"no time in the head A T1"}, {});
    const std::string html = AlarmSectionOf(*none);
    EXPECT_NE(html.find("<p id=\"alarm-rate-none\">No event counted here has a time"), std::string::npos);
    EXPECT_EQ(html.find("<svg"), std::string::npos);
    EXPECT_EQ(html.find("<table"), std::string::npos);
}

TEST(AlarmSection, ListsFloodsBySizeStaysBoundedAndSaysWhereItCuts) {
    // Three floods a day apart, of 11, 13 and 12 alarms: by size the second, the third, the first.
    const auto floods = ComputeHandFigures(Join({ManyLines("2026-03-01 08:00:00", 11, 1, "A", "<B>X</B>"),
                                                 ManyLines("2026-03-02 08:00:00", 13, 1, "A", "T2"),
                                                 ManyLines("2026-03-03 08:00:00", 12, 1, "A", "T3")}),
                                           {});
    report::AlarmSectionLimits limits;
    limits.listRows = 2;
    limits.printFloods = 1;
    limits.chartBars = 24;
    const std::string html = AlarmSectionOf(*floods, limits);
    const std::size_t second = html.find("<td class=\"rank\">2</td><td class=\"when\">2026-03-02 08:00</td>"
                                         "<td class=\"num\">10</td><td class=\"num\">13</td>");
    const std::size_t third = html.find("<td class=\"rank\">3</td><td class=\"when\">2026-03-03 08:00</td>");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(second, third);
    EXPECT_EQ(html.find("<td class=\"rank\">1</td><td class=\"when\">2026-03-01"), std::string::npos);
    EXPECT_NE(html.find("The first 2 of 3 floods, by size"), std::string::npos);
    EXPECT_NE(html.find("Printed: the first 1 of the 2 on screen"), std::string::npos);
    EXPECT_NE(html.find("<tr class=\"screen-only\"><td class=\"rank\">3</td>"), std::string::npos);
    // The floods per day beside it, each day once.
    EXPECT_NE(html.find("<td class=\"when\">2026-03-02</td><td class=\"num\">1</td><td class=\"num\">13</td>"),
              std::string::npos);
    // 49 hours past 24 bars: no chart of each hour, and it says where they are.
    EXPECT_EQ(html.find("id=\"alarm-rate-chart\""), std::string::npos);
    EXPECT_NE(html.find("no chart of each hour"), std::string::npos);
    EXPECT_NE(html.find("&lt;B&gt;X&lt;/B&gt;"), std::string::npos);
}

}  // namespace
}  // namespace tavrix
