// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The report run as a library: one Report that keeps every source, a tag
// numbered once, ranges as views over the one timeline, figures on request.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front_ends.h"
#include "report/report_run.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::TestFolder;

struct QuietReportFrontEnd final : report::ReportFrontEnd {
    std::vector<std::string> watched;
    std::vector<std::string> outliers;  // the first outlier's tag and count, each time told
    std::unique_ptr<ScanFrontEnd> WatchScan(const std::string& folder) override {
        watched.push_back(folder);
        return std::make_unique<test::NullFrontEnd>(folder);
    }
    void FoundOutliers(const alarms::Outliers& found, std::string_view tag, bool dropped) override {
        outliers.push_back(std::string(tag) + " " + std::to_string(found.count) + (dropped ? " dropped" : ""));
    }
};

std::vector<std::string> Names(const TagTable& table) {
    std::vector<std::string> names;
    for (const cTagName& record : table.Records()) names.push_back(record.m_TagName);
    return names;
}

// Console a: A, B (times 10:00-10:30); console b: C, B (times 10:05-11:10);
// a result file adds D and counts of A.
class ReportRunTest : public testing::Test {
protected:
    void SetUp() override {
        folder.MakeFolder("a");
        folder.Write("a/1.log", "2026-12-18 10:00:00 x: Active 10:00:00 A\r\n"
                                "2026-12-18 10:10:00 x: Active 10:10:00 B\r\n"
                                "no time in this head: Active 10:10:00 B\r\n"
                                "2026-12-18 10:30:00 x: Inactive 10:30:00 A\r\n");
        folder.MakeFolder("b");
        folder.Write("b/1.log", "2026-12-18 10:05:00 x: Active 10:05:00 C\r\n"
                                "2026-12-18 10:20:00 x: Acknowledged 10:20:00 B\r\n"
                                "2026-12-18 11:10:00 x: Active 11:10:00 C\r\n");
        folder.Write("r.skv", "'D;1;0;0\r\n'A;0;5;0\r\n");
    }
    report::Report Run(std::vector<std::string> sources, alarms::TimeRange range = {}) {
        report::ReportOptions options;
        options.sources = std::move(sources);
        options.alarms.range = range;
        options.threads = 2;
        return report::RunReport(options, frontEnd);
    }
    TestFolder folder;
    QuietReportFrontEnd frontEnd;
};

TEST_F(ReportRunTest, EachSourceKeepsItsTableAndATagIsNumberedOnce) {
    const report::Report r = Run({folder / "a", folder / "b", folder / "r.skv"});
    EXPECT_EQ(frontEnd.watched, (std::vector<std::string>{folder / "a", folder / "b"}));
    ASSERT_EQ(r.Sources().size(), 3u);
    EXPECT_EQ(Names(*r.Sources()[0].table), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Names(*r.Sources()[1].table), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(r.Sources()[2].table, nullptr);  // a result file adds counts only
    EXPECT_EQ(r.Sources()[1].toMerged, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(Names(r.Merged()), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(r.Merged().Records()[0].m_ActiveEvents, 6);
    EXPECT_EQ(r.Untimed(), 1u);
    // The timeline in time order, each event with its merged position and its source.
    std::vector<std::string> seen;
    for (const TimedEvent& event : r.Timeline()) {
        seen.push_back(r.Merged().Records()[event.tag].m_TagName + std::to_string(event.source));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A0", "C1", "B0", "B1", "A0", "C1"}));
    EXPECT_EQ(r.AlarmFigures().timedEvents, 6u);
    EXPECT_EQ(r.AlarmFigures().untimedEvents, 1u);
    EXPECT_FALSE(r.AlarmFigures().verdicts.empty());
    ASSERT_TRUE(r.Period());
    EXPECT_EQ(r.Period()->first, "2026-12-18 10:00:00");
    EXPECT_EQ(r.Period()->last, "2026-12-18 11:10:00");
}

TEST_F(ReportRunTest, ARangeIsAViewAndKeepsItsOwnOrderOfTies) {
    const alarms::TimeRange range{ParseEventTime("2026-12-18 10:05:00"), ParseEventTime("2026-12-18 10:30:00")};
    const report::Report r = Run({folder / "a", folder / "b"}, range);
    const alarms::TimedSpan all = r.Timeline();
    const alarms::TimedSpan in = r.Range(range);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in.data(), all.data() + 1);  // no copy: a view over the one timeline
    // In range: B of a (10:10), then C and B of b; first appearance in scan order: B, C.
    EXPECT_EQ(Names(r.Table()), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(Names(r.Merged()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(r.AlarmFigures().timedEvents, 3u);
    EXPECT_EQ(r.AlarmFigures().untimedEvents, 0u);
    // A request with another range is a view again: nothing kept from the first.
    EXPECT_EQ(r.Figures({{}, {}, std::nullopt}).timedEvents, 6u);
}

// The figures of one source of a report are those of a report of that source alone.
TEST_F(ReportRunTest, FiguresOfASourceAreThoseOfItsOwnReport) {
    const report::Report both = Run({folder / "a", folder / "b"});
    for (const std::uint16_t source : {0, 1}) {
        SCOPED_TRACE(source);
        const report::Report alone = Run({folder / (source == 0 ? "a" : "b")});
        const alarms::AlarmFigures part = both.Figures({{source}, {}, std::nullopt});
        const alarms::AlarmFigures own = alone.AlarmFigures();
        EXPECT_EQ(part.timedEvents, own.timedEvents);
        EXPECT_EQ(part.untimedEvents, own.untimedEvents);
        EXPECT_EQ(part.alarms, own.alarms);
        EXPECT_EQ(part.periodStart, own.periodStart);
        EXPECT_EQ(part.periodEnd, own.periodEnd);
        EXPECT_EQ(part.acknowledged, own.acknowledged);
        ASSERT_EQ(part.standing.size(), own.standing.size());
        for (std::size_t i = 0; i < part.standing.size(); ++i) {
            EXPECT_EQ(both.Merged().Records()[part.standing[i].tag].m_TagName,
                      alone.Merged().Records()[own.standing[i].tag].m_TagName);
        }
    }
    EXPECT_EQ(both.Figures({{0, 1}, {}, std::nullopt}).timedEvents, both.AlarmFigures().timedEvents);
}

// Console a: 200 alarms on 2026-12-18; console b: one alarm of OLD far
// before them and one beside them. The outlier is found once on the range's
// events, told before any figure, and dropped from every request of that
// range (of any sources) when asked; another range, the tables keep it.
TEST(ReportRun, OutliersAreFoundOnceAndLeftOutOfTheRangesFiguresWhenAsked) {
    const TestFolder folder;
    folder.MakeFolder("a");
    folder.MakeFolder("b");
    std::string many;
    for (int i = 0; i < 200; ++i) many += "2026-12-18 10:" + std::to_string(10 + i % 50) + ":00 x: Active 10:00:00 A\r\n";
    folder.Write("a/1.log", many);
    folder.Write("b/1.log", "2025-12-01 06:00:00 x: Active 06:00:00 OLD\r\n"
                            "2026-12-18 12:00:00 x: Active 12:00:00 B\r\n");
    const auto run = [&folder](QuietReportFrontEnd& frontEnd, bool drop, bool longPeriod) {
        report::ReportOptions options;
        options.sources = {folder / "a", folder / "b"};
        options.alarms.dropOutliers = drop;
        options.alarms.longPeriod = longPeriod;
        return report::RunReport(options, frontEnd);
    };
    const EventTime day = *ParseEventTime("2026-12-18 00:00:00");
    {
        QuietReportFrontEnd frontEnd;
        const report::Report r = run(frontEnd, true, false);
        EXPECT_EQ(frontEnd.outliers, (std::vector<std::string>{"OLD 1 dropped"}));
        EXPECT_EQ(r.Outliers().count, 1u);
        EXPECT_EQ(r.AlarmFigures().timedEvents, 201u);
        EXPECT_EQ(r.AlarmFigures().periodStart, day + 10 * 3600 + 600);  // the interval of 10:10
        ASSERT_TRUE(r.Period());
        EXPECT_EQ(r.Period()->first, "2026-12-18 10:10:00");
        const alarms::AlarmFigures b = r.Figures({{1}, {}});
        EXPECT_EQ(b.timedEvents, 1u);
        EXPECT_EQ(b.periodStart, day + 12 * 3600);
        // Another range takes all of its own events.
        EXPECT_EQ(r.Figures({{1}, {ParseEventTime("2025-01-01 00:00:00"), {}}}).timedEvents, 2u);
        ASSERT_TRUE(r.Merged().PositionOf("OLD"));
        EXPECT_EQ(r.Merged().Records()[*r.Merged().PositionOf("OLD")].m_ActiveEvents, 1);
    }
    {
        // Counted, OLD makes the period longer than 366 days: refused, once told.
        QuietReportFrontEnd frontEnd;
        EXPECT_THROW(run(frontEnd, false, false), report::LongPeriodRefused);
        EXPECT_EQ(frontEnd.outliers, (std::vector<std::string>{"OLD 1"}));
        const report::Report r = run(frontEnd, false, true);
        EXPECT_EQ(r.Outliers().count, 1u);
        EXPECT_EQ(r.AlarmFigures().timedEvents, 202u);
        EXPECT_EQ(r.Figures({{1}, {}}).timedEvents, 2u);
        EXPECT_EQ(r.Period()->first, "2025-12-01 06:00:00");
    }
}

}  // namespace
}  // namespace tavrix
