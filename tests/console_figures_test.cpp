// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The figures of each source of a report over the whole report's period, its
// day-by-day figures and its longest silence: one row a rule that can be got
// wrong, each from folders written by hand.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alarms/alarm_options.h"
#include "alarms/console_figures.h"
#include "front_ends.h"
#include "fsutil/output_sink.h"
#include "report/report_run.h"
#include "report/report_writers.h"
#include "test_folder.h"
#include "threads/run_parts.h"

namespace tavrix {
namespace {

using test::TestFolder;

// Gives each scan a NullFrontEnd of its own and hands its ownership to the caller.
struct QuietFrontEnd final : report::ReportFrontEnd {
    std::unique_ptr<ScanFrontEnd> WatchScan(const std::string& folder) override {
        return std::make_unique<test::NullFrontEnd>(folder);
    }
};

// A log line of `kind` (A, I or K) for `tag` at `time` ("2026-01-05 10:00:00"), or untimed with "-".
std::string Line(const std::string& time, char kind, const std::string& tag) {
    const char* word = kind == 'A' ? "Active" : kind == 'I' ? "Inactive" : "Acknowledged";
    // The 12:00:00 after the word is the same in all lines; the expected figures follow the time
    // at the head. "-" puts words there instead, which makes the event untimed.
    return (time == "-" ? std::string("no time in the head") : time) + " x: " + word + " 12:00:00 " + tag + "\n";
}

// Turns the short lines of a case into the text of a log, in the order given.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    // Cut from the end, because the time may be a full one or "-". In "- A T1", six characters
    // long, the time is the first one, the kind is at index 2 and the tag starts at index 4. The
    // tag therefore has to be exactly two characters long.
    for (const std::string& line : lines) text += Line(line.substr(0, line.size() - 5), line[line.size() - 4], line.substr(line.size() - 2));
    return text;
}

std::string Time(EventTime time) { return EventTimeText(time).substr(5); }  // "MM-DDTHH:MM:SS"

// Sets only the hours after which an open episode is stale; the other options keep their defaults.
alarms::AlarmOptionText StaleHours(const char* hours) {
    alarms::AlarmOptionText text;
    text.staleHours = hours;
    return text;
}

// The start belongs to the range and the end does not. From 01-05 12:00 to 01-07 06:00, console b
// keeps its alarm of 12:00 on the first day, but on the last day only the one of 00:00, not the
// one of 06:00.
alarms::AlarmOptionText Range(const char* from, const char* to) {
    alarms::AlarmOptionText text;
    text.from = from;
    text.to = to;
    return text;
}

// One expected figure of one report: the files to write, the arguments and options to run with,
// and the text that Describe has to give for the figure chosen.
struct ConsoleCase {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;  // path, lines "YYYY-MM-DD HH:MM:SS K T1"
    std::vector<std::string> sources;  // arguments, under the test folder ("plant/" keeps its slash)
    alarms::AlarmOptionText options;
    // Makes each log a source of its own instead of each folder.
    bool perFile = false;
    // An index into the report's figure sources, not into the arguments: a result file among these
    // is no figure source.
    int source = 0;  // -1: all together
    // One of the words Describe compares with; an unknown word gives an empty text.
    std::string figure;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

// Puts the chosen figure into one line of text, so that cases about quite different figures can
// share one comparison.
std::string Describe(const report::Report& r, const ConsoleCase& c, const std::string& root) {
    // Both references are taken before the figure's name is looked at, so the source has to exist
    // even for "names" and "merged". The case with a result file alone has no source and asks for
    // -1.
    const alarms::AlarmFigures& f = c.source < 0 ? r.AlarmFigures() : r.FiguresOfSource(static_cast<std::size_t>(c.source));
    const alarms::DayByDay& d = c.source < 0 ? r.DayByDay() : r.DaysOfSource(static_cast<std::size_t>(c.source));
    std::ostringstream out;
    if (c.figure == "names") {
        // Cuts off the test folder and the slash after it, since its path is not known to the
        // cases.
        for (const report::FigureSource& s : r.FigureSources()) out << s.name.substr(root.size() + 1) << " ";
    } else if (c.figure == "rate") {
        // The period is made of whole ten-minute intervals: events at 10:05 and 11:55 give 10:00
        // to 12:00, which is 12 intervals. An average that does not exist is written as -1, to
        // keep it apart from the 0 of a source without alarms.
        out << Time(f.periodStart) << " to " << Time(f.periodEnd) << ": " << f.alarms << " alarms / " << f.intervals
            << " = " << f.AveragePer10Min().value_or(-1) << ", peak " << f.peakAlarms << " at " << Time(f.peakStart)
            << ", " << f.Hours() << " hours, " << f.floods.size() << " floods";
    } else if (c.figure == "events") {
        // Stale and standing depend on the last event they are measured to. T1 is raised at 08:00
        // and its own console ends at 08:30, which is under the limit of one hour; measured to the
        // 20:00 of the other console it has stood for 12 hours and is stale.
        out << f.timedEvents << " timed, " << f.untimedEvents << " untimed, stale " << f.stale.size() << ", standing "
            << f.standing.size();
    } else if (c.figure == "silence") {
        // Stays empty where there is no silence. The edges of the period count as edges of a
        // silence too: a log whose last event is at 08:05, in a period that ends at 18:10, is
        // silent for 36300 seconds.
        if (d.longestSilence) out << Time(d.longestSilence->start) << " to " << Time(d.longestSilence->end) << " " << d.longestSilence->Seconds();
    } else if (c.figure == "daily") {
        // Days without an alarm are listed as well, with zeros, and they count in the means.
        // Console a has 1, 0 and 1 alarms in three days of 144 intervals, so its mean is 2 / 432 =
        // 0.004630 and its mean peak 2 / 3.
        for (const alarms::DayFigures& day : d.daily) {
            out << Time(day.date).substr(0, 5) << " " << day.intervals << "i " << day.alarms << "a peak " << day.peak << "; ";
        }
        // A day cut short by the period stays out of the means where a whole day exists: with one
        // interval on 01-05, one on 01-07 and a silent 01-06 between them, both means are zero.
        out << "means " << (d.dailyAveragePer10Min ? std::to_string(*d.dailyAveragePer10Min) : "null") << " "
            << (d.dailyPeakMean ? std::to_string(*d.dailyPeakMean) : "null");
    } else if (c.figure == "top10") {
        // The share counts untimed events too. All together there are 12 activations of 11 tags,
        // two of them T1's, so the ten most frequent tags have 11 of 12, or 91.666667 percent.
        out << (f.top10SharePercent ? std::to_string(*f.top10SharePercent) : "null");
    } else if (c.figure == "merged") {
        // The merged table adds up all the arguments, a repeated one each time: 5 from the result
        // file and 1 from each of two mentions of folder a give T1:7.
        for (const cTagName& record : r.Merged().Records()) out << record.m_TagName << ":" << record.m_ActiveEvents << " ";
        out << r.FigureSources().size() << " sources";
    }
    return out.str();
}

class ConsoleFiguresTest : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleFiguresTest, GiveWhatTheDefinitionsGive) {
    const ConsoleCase& c = GetParam();
    const TestFolder folder;
    for (const auto& [path, lines] : c.files) {
        const std::string::size_type slash = path.find('/');
        // Several files of a case can share a folder, which is made only for the first of them.
        // Only one level is made, up to the first slash.
        if (slash != std::string::npos && !folder.Exists(path.substr(0, slash))) folder.MakeFolder(path.substr(0, slash));
        // The lines of a result file are records already and get only their line ends; all other
        // files, notes.txt among them, are written as logs.
        if (path.ends_with(".skv")) {
            std::string records;
            for (const std::string& record : lines) records += record + "\r\n";
            folder.Write(path, records);
        } else {
            folder.Write(path, Lines(lines));
        }
    }
    report::ReportOptions options;
    // Order and repetitions are kept, because the names case expects the logs of "plant" a second
    // time for "plant/".
    for (const std::string& source : c.sources) options.sources.push_back(folder / source);
    // A value here would be a problem with the options, and the figures below would then say
    // nothing about the case.
    ASSERT_FALSE(alarms::ApplyAlarmOptions(c.options, options.alarms).has_value());
    options.perFile = c.perFile;
    // The same text is expected from one thread and from three, so a figure that depends on how
    // the logs were divided fails the case.
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        options.threads = threads;
        options.counting = threads == 1 ? CountingStrategy::OneFileAfterTheOther() : CountingStrategy::InPieces(threads, 64);
        // Made anew for each run, as the report is, so that the second run starts without anything
        // of the first.
        QuietFrontEnd frontEnd;
        const report::Report r = report::RunReport(options, frontEnd);
        EXPECT_EQ(Describe(r, c, folder.Path()), c.expected);
    }
}

// Console a is silent on 01-06; console b has an alarm every 6 hours from 01-05 00:00 to 01-07 18:00.
const std::vector<std::pair<std::string, std::vector<std::string>>> kTwoConsoles = {
    {"a/1.log", {"2026-01-05 00:00:00 A T1", "2026-01-05 08:00:00 I T1", "2026-01-07 16:00:00 A T1",
                 "2026-01-07 23:59:59 I T1"}},
    {"b/1.log", {"2026-01-05 00:00:00 A T2", "2026-01-05 06:00:00 A T2", "2026-01-05 12:00:00 A T2",
                 "2026-01-05 18:00:00 A T2", "2026-01-06 00:00:00 A T2", "2026-01-06 06:00:00 A T2",
                 "2026-01-06 12:00:00 A T2", "2026-01-06 18:00:00 A T2", "2026-01-07 00:00:00 A T2",
                 "2026-01-07 06:00:00 A T2", "2026-01-07 12:00:00 A T2", "2026-01-07 18:00:00 A T3"}},
};

// Each case stands for one rule, and its name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores. Many cases use two sources on purpose: the
// period comes from all of them, which shows in the figures of a source that is silent or ends
// early. Console a's silence from 01-05 08:00 to 01-07 16:00, for instance, is 56 hours or 201600
// seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFiguresTest,
    testing::Values(
        ConsoleCase{"AConsoleSilentForADayHasItsRateOverTheWholePeriod", kTwoConsoles, {"a", "b"}, {}, false, 0, "rate",
                    "01-05T00:00:00 to 01-08T00:00:00: 2 alarms / 432 = 0.00462963, peak 1 at 01-05T00:00:00, 72 hours, 0 floods"},
        ConsoleCase{"AConsoleSilentForADayHasThatDayAsItsSilence", kTwoConsoles, {"a", "b"}, {}, false, 0, "silence",
                    "01-05T08:00:00 to 01-07T16:00:00 201600"},
        ConsoleCase{"AConsoleSilentForADayHasItsZeroDay", kTwoConsoles, {"a", "b"}, {}, false, 0, "daily",
                    "01-05 144i 1a peak 1; 01-06 144i 0a peak 0; 01-07 144i 1a peak 1; means 0.004630 0.666667"},
        ConsoleCase{"AllTogetherHaveTheAlarmsOfBoth", kTwoConsoles, {"a", "b"}, {}, false, -1, "daily",
                    "01-05 144i 5a peak 2; 01-06 144i 4a peak 1; 01-07 144i 5a peak 1; means 0.032407 1.333333"},
        ConsoleCase{"AConsoleWithNoTimedLineHasZeroRatesOverThePeriod",
                    {{"a/1.log", {"- A T1", "- I T1"}}, {"b/1.log", {"2026-01-05 10:05:00 A T2", "2026-01-05 11:55:00 I T2"}}},
                    {"a", "b"}, {}, false, 0, "rate",
                    "01-05T10:00:00 to 01-05T12:00:00: 0 alarms / 12 = 0, peak 0 at 01-05T10:00:00, 2 hours, 0 floods"},
        ConsoleCase{"AConsoleWithNoTimedLineKeepsItsUntimedEvents",
                    {{"a/1.log", {"- A T1", "- I T1"}}, {"b/1.log", {"2026-01-05 10:05:00 A T2", "2026-01-05 11:55:00 I T2"}}},
                    {"a", "b"}, {}, false, 0, "events", "0 timed, 2 untimed, stale 0, standing 0"},
        ConsoleCase{"AConsoleWithNoTimedLineIsSilentTheWholePeriod",
                    {{"a/1.log", {"- A T1"}}, {"b/1.log", {"2026-01-05 10:05:00 A T2", "2026-01-05 11:55:00 I T2"}}},
                    {"a", "b"}, {}, false, 0, "silence", "01-05T10:00:00 to 01-05T12:00:00 7200"},
        ConsoleCase{"SourcesWhosePeriodsDifferShareThePeriodOfAll",
                    {{"a/1.log", {"2026-01-05 10:05:00 A T1"}}, {"b/1.log", {"2026-01-06 10:05:00 A T2"}}},
                    {"a", "b"}, {}, false, 1, "rate",
                    "01-05T10:00:00 to 01-06T10:10:00: 1 alarms / 145 = 0.00689655, peak 1 at 01-06T10:00:00, 25 hours, 0 floods"},
        ConsoleCase{"AnOpenEpisodeIsMeasuredToTheSourcesOwnLastEvent",
                    {{"a/1.log", {"2026-01-05 08:00:00 A T1", "2026-01-05 08:30:00 K T1"}},
                     {"b/1.log", {"2026-01-05 08:00:00 I T2", "2026-01-05 20:00:00 I T2"}}},
                    {"a", "b"}, StaleHours("1"), false, 0, "events", "2 timed, 0 untimed, stale 0, standing 1"},
        ConsoleCase{"AllTogetherMeasureTheOpenEpisodeToTheLastEventOfAll",
                    {{"a/1.log", {"2026-01-05 08:00:00 A T1", "2026-01-05 08:30:00 K T1"}},
                     {"b/1.log", {"2026-01-05 08:00:00 I T2", "2026-01-05 20:00:00 I T2"}}},
                    {"a", "b"}, StaleHours("1"), false, -1, "events", "4 timed, 0 untimed, stale 1, standing 1"},
        ConsoleCase{"ASourcesTopTenShareIsThatOfItsOwnEvents",
                    {{"a/1.log", {"2026-01-05 08:00:00 A T1", "- A T1", "2026-01-05 08:01:00 A T2"}},
                     {"b/1.log", {"2026-01-05 09:00:00 A T3", "2026-01-05 09:00:00 A T4", "2026-01-05 09:00:00 A T5",
                                  "2026-01-05 09:00:00 A T6", "2026-01-05 09:00:00 A T7", "2026-01-05 09:00:00 A T8",
                                  "2026-01-05 09:00:00 A T9", "2026-01-05 09:00:00 A TA", "2026-01-05 09:00:00 A TB"}}},
                    {"a", "b"}, {}, false, 0, "top10", "100.000000"},
        ConsoleCase{"AllTogetherHaveTheTopTenShareOfTheMergedTable",
                    {{"a/1.log", {"2026-01-05 08:00:00 A T1", "- A T1", "2026-01-05 08:01:00 A T2"}},
                     {"b/1.log", {"2026-01-05 09:00:00 A T3", "2026-01-05 09:00:00 A T4", "2026-01-05 09:00:00 A T5",
                                  "2026-01-05 09:00:00 A T6", "2026-01-05 09:00:00 A T7", "2026-01-05 09:00:00 A T8",
                                  "2026-01-05 09:00:00 A T9", "2026-01-05 09:00:00 A TA", "2026-01-05 09:00:00 A TB"}}},
                    {"a", "b"}, {}, false, -1, "top10", "91.666667"},
        ConsoleCase{"PerFileNamesFollowTheFoldersThenEachListing",
                    {{"plant/b.log", {"2026-01-05 08:00:00 A T1"}}, {"plant/A.log", {"2026-01-05 09:00:00 A T2"}},
                     {"plant/c.LOG", {"2026-01-05 09:00:00 A T3"}}, {"plant/notes.txt", {"2026-01-05 09:00:00 A T4"}},
                     {"other/z.log", {"2026-01-05 10:00:00 A T5"}}},
                    {"plant", "other", "plant/"}, {}, true, 0, "names",
                    "plant/A.log plant/b.log plant/c.LOG other/z.log plant/A.log plant/b.log plant/c.LOG "},
        ConsoleCase{"PerFileEachLogHasItsOwnFigures",
                    {{"plant/a.log", {"2026-01-05 08:00:00 A T1", "- A T1", "2026-01-05 08:05:00 I T1"}},
                     {"plant/b.log", {"2026-01-05 09:00:00 A T2"}}},
                    {"plant"}, {}, true, 0, "events", "2 timed, 1 untimed, stale 0, standing 0"},
        ConsoleCase{"PerFileALogsSilenceRunsToThePeriodsEnd",
                    {{"plant/a.log", {"2026-01-05 08:00:00 A T1", "2026-01-05 08:05:00 I T1"}},
                     {"plant/b.log", {"2026-01-05 09:00:00 A T2", "2026-01-05 18:00:00 A T2"}}},
                    {"plant"}, {}, true, 0, "silence", "01-05T08:05:00 to 01-05T18:10:00 36300"},
        ConsoleCase{"ASilenceAtThePeriodsStart",
                    {{"a/1.log", {"2026-01-05 09:00:00 A T1"}}, {"b/1.log", {"2026-01-05 00:00:00 A T2", "2026-01-05 09:30:00 A T2"}}},
                    {"a", "b"}, {}, false, 0, "silence", "01-05T00:00:00 to 01-05T09:00:00 32400"},
        ConsoleCase{"EqualSilencesGiveTheEarliest",
                    {{"a/1.log", {"2026-01-05 01:00:00 A T1", "2026-01-05 02:00:00 A T1", "2026-01-05 02:50:00 A T1"}}},
                    {"a"}, {}, false, 0, "silence", "01-05T01:00:00 to 01-05T02:00:00 3600"},
        ConsoleCase{"ADayCutByTheRangeHoldsOnlyItsIntervals", kTwoConsoles, {"a", "b"},
                    Range("2026-01-05 12:00", "2026-01-07 06:00"), false, 1, "daily",
                    "01-05 72i 2a peak 1; 01-06 144i 4a peak 1; 01-07 36i 1a peak 1; means 0.027778 1.000000"},
        ConsoleCase{"ARangeMakesTheSilenceEdgesThePeriods", kTwoConsoles, {"a", "b"},
                    Range("2026-01-05 12:00", "2026-01-07 06:00"), false, 0, "silence",
                    "01-05T12:00:00 to 01-07T06:00:00 151200"},
        ConsoleCase{"ADayWithoutAnAlarmHasZeroAndPeakZero",
                    {{"a/1.log", {"2026-01-05 23:55:00 A T1", "2026-01-06 09:00:00 I T1", "2026-01-06 09:01:00 K T1",
                                  "2026-01-07 00:05:00 A T1"}}},
                    {"a"}, {}, false, 0, "daily", "01-05 1i 1a peak 1; 01-06 144i 0a peak 0; 01-07 1i 1a peak 1; means 0.000000 0.000000"},
        ConsoleCase{"AResultFileAddsCountsAndIsNoSource",
                    {{"r.skv", {"'T1;0;5;0"}}, {"a/1.log", {"2026-01-05 08:00:00 A T1"}}},
                    {"r.skv", "a", "a"}, {}, false, 0, "merged", "T1:7 2 sources"},
        ConsoleCase{"AResultFileAloneGivesNoSource", {{"r.skv", {"'T1;0;5;0"}}}, {"r.skv"}, {}, false, -1, "merged",
                    "T1:5 0 sources"}),
    [](const testing::TestParamInfo<ConsoleCase>& info) { return std::string(info.param.name); });

// A folder name that is not UTF-8 comes with its bytes, as a tag name does.
TEST(ConsoleFigures, AnEightBitFolderNameHasItsBytesInTheKpi) {
    // The second folder has a plain name and serves as the counterexample: its source must come
    // without the hex field.
    const TestFolder folder;
    folder.MakeFolder("caf\xe9");
    folder.Write("caf\xe9/1.log", Lines({"2026-01-05 08:00:00 A T1"}));
    folder.MakeFolder("b");
    folder.Write("b/1.log", Lines({"2026-01-05 09:00:00 A T2"}));
    report::ReportOptions options;
    options.sources = {folder / "caf\xe9", folder / "b"};
    QuietFrontEnd frontEnd;
    const report::Report r = report::RunReport(options, frontEnd);
    std::string kpi;
    StringSink sink(kpi);
    report::WriteReport(r, report::ReportFormat::Kpi, {}, sink);
    std::string hex;
    // The expected digits are those of the whole path, test folder included, as the source is
    // named by the path it was given.
    for (const char c : folder / "caf\xe9") {
        static const char* const kDigits = "0123456789abcdef";
        // Where char is signed, the byte e9 is -23 and would give a negative index; as unsigned
        // char it gives the digits e and 9.
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    EXPECT_NE(kpi.find("\"source_hex\":\"" + hex + "\""), std::string::npos) << kpi.substr(kpi.find("\"sources\""), 300);
    // Searches on from just after the first field found, so that a second one, for folder b, would
    // be noticed.
    EXPECT_EQ(kpi.find("\"source_hex\"", kpi.find("\"source_hex\"") + 1), std::string::npos) << "only the 8-bit name";
}

// The sources asked for come out whole, each in time order (ties in the
// timeline's order), on threads as on one; the others come out empty.
TEST(ConsoleFigures, SomeSourcesAreGatheredEachInTimeOrder) {
    // Enough events for the slices to be counted on threads.
    const std::size_t n = threads::kWorkForThreads + 3001;
    TimedEvents events;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Two events in a row share each second, so there are ties throughout, and the tag is the
        // event's own index, which makes any change of order visible. The source runs 0, 1, 2, 3,
        // 0 and starts again, so source 0 has two events in five and the others one.
        events.emplace_back(EventTime{100} + i / 2, i, i % 3 == 0 ? kActive : kInactive, static_cast<std::uint16_t>(i % 5 % 4));
    }
    for (const unsigned threads : {1u, 4u}) {
        const alarms::SourceCounts counts(events, 4, threads);
        // Rounds up for the remainder 0 and down for the remainder 4. With 9 events, 0 and 5 have
        // the first and 4 has the second: 13 / 5 + 9 / 5 = 2 + 1.
        EXPECT_EQ(counts.Of(0), (n + 4) / 5 + n / 5);  // i % 5 is 0 or 4
        EXPECT_EQ(counts.Of(3), (n + 1) / 5);
        // One flag for each source, by its index: 0 and 2 are asked for.
        const alarms::EventsBySource some = counts.Gather({true, false, true, false});
        EXPECT_EQ(some.events.size(), counts.Of(0) + counts.Of(2));
        EXPECT_TRUE(some.Of(1).empty());
        EXPECT_TRUE(some.Of(3).empty());
        for (const std::uint16_t source : {0, 2}) {
            // The expected order comes from a plain walk through the timeline, which leaves ties
            // as they stand there.
            std::vector<std::uint32_t> want;
            for (const TimedEvent& event : events) {
                if (event.source == source) want.push_back(event.tag);
            }
            std::vector<std::uint32_t> got;
            for (const TimedEvent& event : some.Of(source)) got.push_back(event.tag);
            EXPECT_EQ(got, want) << "source " << source << " on " << threads << " threads";
        }
    }
    // With three sources the valid numbers are 0 to 2, but the timeline holds events of source 3,
    // which must be refused and not counted past the end.
    EXPECT_THROW(alarms::SourceCounts(events, 3), std::out_of_range);
}

}  // namespace
}  // namespace tavrix
