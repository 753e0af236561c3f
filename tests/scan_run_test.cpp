// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/scan_run.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "line/event_line.h"
#include "formats/result_file.h"
#include "log_text.h"
#include "front_ends.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::kOldResult;
using test::Event;
using test::kStamp;
using test::RecordingFrontEnd;
using test::TestFolder;
using Calls = std::vector<std::string>;


// `count` lines that hold no event, ended in turn by CR LF, LF and CR.
std::string PlainLines(int count) {
    std::string text;
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < count; ++i) text += kStamp + " no event here" + ends[i % 3];
    return text;
}

std::ptrdiff_t CountOf(const Calls& calls, const std::string& call) { return std::count(calls.begin(), calls.end(), call); }

TEST(ScanRun, CallsTheWindowInOrder) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t1") + "\r\n" + Event("inactive", "t2") + "\r\n" + Event("ACKNOWLEDGED", "t1"));
    folder.Write("B.LOG", PlainLines(10));
    RecordingFrontEnd window(folder.Path());
    TagTable table;

    const ScanSummary summary = test::ScanAndStore(window, table);

    EXPECT_EQ(summary.outcome, ScanOutcome::Finished);
    EXPECT_EQ(window.calls, (Calls{"begin", "yield", "yield", "file a.log", "file B.LOG",
                                   "yield", "finished"}));
    EXPECT_EQ(folder.Read("Result.skv"), "'T1;0;1;1\r\n'T2;1;0;0\r\n");
    EXPECT_EQ(summary.files, 2u);
    EXPECT_EQ(summary.lines, 13u);
    EXPECT_EQ(summary.events, 3u);
}

struct YieldCase {
    std::vector<int> linesPerFile;
    int yieldsAfterStart;
};

void PrintTo(const YieldCase& c, std::ostream* os) {
    for (const int lines : c.linesPerFile) *os << lines << " lines; ";
}

class YieldCadenceTest : public testing::TestWithParam<YieldCase> {};

// One yield after every tenth line of a file, counted afresh in every file.
TEST_P(YieldCadenceTest, YieldsAfterEveryTenthLineOfEachFile) {
    const TestFolder folder;
    for (std::size_t i = 0; i < GetParam().linesPerFile.size(); ++i) {
        folder.Write("f" + std::to_string(i) + ".log", PlainLines(GetParam().linesPerFile[i]));
    }
    RecordingFrontEnd window(folder.Path() + "/");
    TagTable table;
    test::ScanAndStore(window, table);
    EXPECT_EQ(CountOf(window.calls, "yield"), 2 + GetParam().yieldsAfterStart);
    EXPECT_EQ(window.Last(), "finished");
}

INSTANTIATE_TEST_SUITE_P(Files, YieldCadenceTest,
                         testing::Values(YieldCase{{0}, 0}, YieldCase{{9}, 0}, YieldCase{{10}, 1}, YieldCase{{11}, 1},
                                         YieldCase{{20}, 2}, YieldCase{{25}, 2}, YieldCase{{5, 5}, 0},
                                         YieldCase{{15, 15}, 2}));

TEST(ScanRun, ReadsOnlyLogFilesAndEveryLineEnding) {
    const TestFolder folder;
    folder.Write("mixed.log", Event("Active", "cr") + "\r" + Event("Active", "crlf") + "\r\n" + Event("Active", "lf") +
                                  "\n" + Event("Active", "last"));
    folder.Write("upper.LOG", Event("Inactive", "upper") + "\r\n");
    folder.Write(".hidden.log", Event("Active", "hidden") + "\r\n");
    folder.Write("notes.txt", Event("Active", "txt") + "\r\n");
    folder.Write("Result.skv", "'OLD;1;1;1\r\n");
    folder.MakeFolder("sub");
    folder.Write("sub/inner.log", Event("Active", "sub") + "\r\n");
    folder.MakeFolder("folder.log");
    ASSERT_EQ(mkfifo((folder / "fifo.log").c_str(), 0644), 0);  // opening it would wait for a writer
    ASSERT_EQ(symlink("mixed.log", (folder / "zlink.log").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder / "dangling.log").c_str()), 0);

    RecordingFrontEnd window(folder.Path());
    TagTable table;
    test::ScanAndStore(window, table);

    EXPECT_EQ(window.Last(), "finished");
    EXPECT_EQ(CountOf(window.calls, "file mixed.log") + CountOf(window.calls, "file upper.LOG") +
                  CountOf(window.calls, "file zlink.log"),
              3);
    EXPECT_EQ(folder.Read("Result.skv"),
              "'CR;0;2;0\r\n'CRLF;0;2;0\r\n'LF;0;2;0\r\n'LAST;0;2;0\r\n'UPPER;1;0;0\r\n");
}

TEST(ScanRun, TwoRunsInARowCountOnlyTheirOwnLines) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "first") + "\n" + Event("Active", "both") + "\n");
    TagTable table;
    RecordingFrontEnd first(folder.Path());
    test::ScanAndStore(first, table);
    folder.Write("a.log", Event("Inactive", "both") + "\n" + Event("Inactive", "second") + "\n");
    RecordingFrontEnd second(folder.Path());
    test::ScanAndStore(second, table);
    EXPECT_EQ(folder.Read("Result.skv"), "'BOTH;1;0;0\r\n'SECOND;1;0;0\r\n");
    EXPECT_EQ(table.size(), 2u);
}

TEST(ScanRun, EventFollowsALineLongerThanTheReadBlock) {
    const TestFolder folder;
    const std::string longTag(3 << 20, 'q');
    folder.Write("long.log", Event("Active", longTag) + "\n" + Event("Active", "next"));
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    test::ScanAndStore(window, table);
    EXPECT_EQ(folder.Read("Result.skv"), "'" + std::string(3 << 20, 'Q') + ";0;1;0\r\n'NEXT;0;1;0\r\n");
}

// Events wait in a batch while their lines still lie in the read block; the
// line cut by each block boundary must be counted before its copy goes, and
// the batch before the block is read over. Lines of many lengths put every
// kind of line at the boundaries of a file several blocks long.
TEST(ScanRun, ManyBlocksOfShortLinesCountLikeOneLineAtATime) {
    const TestFolder folder;
    std::string content;
    TagTable expected;
    const char* const states[] = {"Active", "inactive", "ACKNOWLEDGED", "Running"};
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; content.size() < (std::size_t{7} << 19); ++i) {
        std::string tag = "t" + std::to_string(i % 997) + std::string(static_cast<std::size_t>(i % 13), 'x');
        const std::string line = Event(states[i % 4], tag);
        content += line + ends[i % 3];
        std::string tagName;
        const EventKind kind = InterpretEventLine(line, tagName);
        if (kind != kNoEvent) expected.RecordTagEvent(kind, tagName);
    }
    folder.Write("many.log", content);
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    test::ScanAndStore(window, table);
    EXPECT_EQ(window.Last(), "finished");
    EXPECT_EQ(folder.Read("Result.skv"), FormatResult(expected));
}

// The run ends with the error, naming the path, instead of "Finished!".
void ExpectFailedWith(const RecordingFrontEnd& window, const ScanSummary& summary, const std::string& path) {
    EXPECT_EQ(summary.outcome, ScanOutcome::Failed);
    ASSERT_TRUE(summary.error.has_value());
    EXPECT_EQ(summary.error->path, path);
    EXPECT_EQ(window.Last().rfind("error ", 0), 0u) << window.Last();
    EXPECT_NE(window.Last().find(path), std::string::npos) << window.Last();
    EXPECT_EQ(CountOf(window.calls, "finished"), 0);
}

TEST(ScanRunFailure, FolderThatDoesNotExist) {
    const TestFolder folder;
    RecordingFrontEnd window(folder / "missing");
    TagTable table;
    const ScanSummary summary = test::ScanAndStore(window, table);
    ExpectFailedWith(window, summary, folder / "missing/");
    EXPECT_EQ(window.Last(), "error Cannot list the folder \"" + folder / "missing/" + "\": No such file or directory");
    EXPECT_EQ(summary.error->step, ScanStep::ListFolder);
    EXPECT_FALSE(folder.Exists("missing"));
}

TEST(ScanRunFailure, FolderTextNamesAFile) {
    const TestFolder folder;
    folder.Write("plain", "x");
    RecordingFrontEnd window(folder / "plain");
    TagTable table;
    ExpectFailedWith(window, test::ScanAndStore(window, table), folder / "plain/");
}

TEST(ScanRunFailure, ResultFileIsAFolder) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t") + "\n");
    folder.MakeFolder("Result.skv");
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    ExpectFailedWith(window, test::ScanAndStore(window, table), folder / "Result.skv");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Result.skv"));
}

TEST(ScanRunFailure, LogThatCannotBeReadKeepsTheOldResult) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    folder.Write("a.log", Event("Active", "t") + "\n");
    // A regular file whose reading fails with an I/O error, for root as well.
    ASSERT_EQ(symlink("/proc/self/mem", (folder / "b.log").c_str()), 0);
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    ExpectFailedWith(window, test::ScanAndStore(window, table), folder / "b.log");
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

TEST(ScanRunFailure, LogThatCannotBeOpenedKeepsTheOldResult) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens any file";
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    folder.Write("a.log", Event("Active", "t") + "\n");
    ASSERT_EQ(chmod((folder / "a.log").c_str(), 0), 0);
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    const ScanSummary summary = test::ScanAndStore(window, table);
    ExpectFailedWith(window, summary, folder / "a.log");
    EXPECT_NE(window.Last().find("Permission denied"), std::string::npos) << window.Last();
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

// A log that cannot even be looked at (a link into a folder its user may
// not enter) is an error as one that cannot be opened is, beside a log that
// can be read; links that lead nowhere are still no logs.
TEST(ScanRunFailure, LogThatCannotBeLookedAtKeepsTheOldResult) {
    if (geteuid() == 0) GTEST_SKIP() << "root enters any folder";
    const TestFolder folder;
    folder.MakeFolder("logs");
    folder.MakeFolder("hidden");
    folder.Write("logs/Result.skv", kOldResult);
    folder.Write("logs/a.log", Event("Active", "a") + "\n");
    folder.Write("hidden/B.log", Event("Active", "b") + "\n");
    ASSERT_EQ(symlink("../hidden/B.log", (folder / "logs/b.log").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder / "logs/dangling.log").c_str()), 0);
    ASSERT_EQ(symlink("loop.log", (folder / "logs/loop.log").c_str()), 0);
    ASSERT_EQ(symlink("a.log/x", (folder / "logs/through-a-file.log").c_str()), 0);
    ASSERT_EQ(chmod((folder / "hidden").c_str(), 0), 0);
    RecordingFrontEnd window(folder / "logs/");
    TagTable table;
    const ScanSummary summary = test::ScanAndStore(window, table);
    chmod((folder / "hidden").c_str(), 0700);
    ExpectFailedWith(window, summary, folder / "logs/b.log");
    EXPECT_NE(window.Last().find("Permission denied"), std::string::npos) << window.Last();
    EXPECT_EQ(folder.Read("logs/Result.skv"), kOldResult);

    // Where it can be looked at, the links that lead nowhere are left out.
    RecordingFrontEnd again(folder / "logs/");
    test::ScanAndStore(again, table);
    EXPECT_EQ(again.Last(), "finished");
    EXPECT_EQ(folder.Read("logs/Result.skv"), "'A;0;1;0\r\n'B;0;1;0\r\n");
}

TEST(ScanRunFailure, CounterOverflowKeepsTheOldResult) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    std::string lines;
    for (int i = 0; i < 11; ++i) lines += Event("Active", "t") + "\r\n";
    folder.Write("a.log", lines);
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    int yields = 0;
    // After the tenth line, put the counter at its limit; the eleventh event passes it.
    window.onYield = [&] {
        if (++yields == 3) table.AddTagCounts("T", 0, std::numeric_limits<std::int32_t>::max() - 10, 0);
        return true;
    };
    ExpectFailedWith(window, test::ScanAndStore(window, table), folder / "a.log");
    EXPECT_NE(window.Last().find("2,147,483,647"), std::string::npos) << window.Last();
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

TEST(ScanRun, StopAskedAtAYieldWritesNothing) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    folder.Write("a.log", PlainLines(30));
    folder.Write("b.log", PlainLines(30));
    RecordingFrontEnd window(folder.Path());
    int yields = 0;
    window.onYield = [&] { return ++yields < 3; };  // the first yield inside a.log says stop
    TagTable table;
    const ScanSummary summary = test::ScanAndStore(window, table);
    EXPECT_EQ(summary.outcome, ScanOutcome::Stopped);
    EXPECT_EQ(window.calls, (Calls{"begin", "yield", "yield", "file a.log", "yield", "stopped"}));
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

// The other chances to stay responsive come apart from the yields: between
// files, while listing and after every block read, however long the line.
// A stop asked at any of them ends the run there and writes nothing.
TEST(ScanRun, KeepsResponsiveBetweenFilesAndInsideALongLine) {
    const TestFolder folder;
    folder.Write("Result.skv", "'OLD;1;2;3\r\n");
    for (const char* name : {"a.log", "b.log", "c.log"}) folder.Write(name, Event("Active", "t1") + "\n");
    {
        RecordingFrontEnd window(folder.Path());
        TagTable table;
        const ScanSummary summary = test::ScanAndStore(window, table);
        EXPECT_EQ(summary.outcome, ScanOutcome::Finished);
        // One-line files never yield; each file block and each file end is a chance.
        EXPECT_EQ(CountOf(window.calls, "yield"), 2);
        EXPECT_GE(window.keepResponsiveCalls, 6u);
    }
    {
        RecordingFrontEnd window(folder.Path());
        std::size_t calls = 0;
        window.onKeepResponsive = [&] { return ++calls < 2; };  // the end of a.log says stop
        TagTable table;
        EXPECT_EQ(test::ScanAndStore(window, table).outcome, ScanOutcome::Stopped);
        EXPECT_EQ(window.calls, (Calls{"begin", "yield", "yield", "file a.log", "stopped"}));
    }

    // A long listing: the stop comes before any file is read.
    for (int i = 0; i < 5000; ++i) folder.Write("other" + std::to_string(i) + ".txt", "");
    {
        RecordingFrontEnd window(folder.Path());
        window.onKeepResponsive = [] { return false; };
        TagTable table;
        EXPECT_EQ(test::ScanAndStore(window, table).outcome, ScanOutcome::Stopped);
        EXPECT_EQ(window.calls, (Calls{"begin", "yield", "yield", "stopped"}));
    }

    // A line of 8 read blocks without a line end: the stop comes after its first block.
    folder.Write("b.log", std::string(std::size_t{8} << 20, 'x'));
    folder.Write("Result.skv", "'OLD;1;2;3\r\n");
    RecordingFrontEnd window(folder.Path());
    bool inB = false;
    window.onKeepResponsive = [&] { return !(inB = inB || window.calls.back() == "file b.log"); };
    TagTable table;
    const ScanSummary summary = test::ScanAndStore(window, table);
    EXPECT_EQ(summary.outcome, ScanOutcome::Stopped);
    EXPECT_EQ(window.Last(), "stopped");
    EXPECT_LT(summary.bytes, std::uint64_t{3} << 20) << "the run read on after the stop";
    EXPECT_EQ(folder.Read("Result.skv"), "'OLD;1;2;3\r\n");
}

// A temporary file that no writer holds is what a killed writer left: the
// next scan removes it. One that a writer holds (its lock), or that is no
// regular file or has another name, stays.
// A name that the result writer gives its temporary files.
std::string TemporaryName(char letter) { return ".Result.skv.tavrix-partial." + std::string(24, letter); }

TEST(ScanRun, RemovesTheTemporaryFileOfAKilledWriterOnly) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t1") + "\n");
    folder.Write(TemporaryName('A'), "left by a killed writer");
    folder.Write(TemporaryName('B'), "being written");
    const std::string notOurs = ".Result.skv.tavrix-partial." + std::string(25, 'C');
    folder.Write(notOurs, "not a name of ours");
    ASSERT_EQ(symlink("a.log", (folder / TemporaryName('D')).c_str()), 0);
    const int held = open((folder / TemporaryName('B')).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    RecordingFrontEnd window(folder.Path());
    TagTable table;
    EXPECT_EQ(test::ScanAndStore(window, table).outcome, ScanOutcome::Finished);
    close(held);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{TemporaryName('B'), notOurs, TemporaryName('D'), "Result.skv", "a.log"}));
    EXPECT_EQ(folder.Read("a.log"), Event("Active", "t1") + "\n");
}

// The run's table goes where the caller says: the store is called once, with
// the table and the folder the run opened, before the run ends.
ScanSummary ScanWithStore(RecordingFrontEnd& window, TagTable& table, const ResultStore& store) {
    return RunScan(window, window.folderText, CountingStrategy::OneFileAfterTheOther(), {table}, store);
}

TEST(ScanRunResultStore, ResultThatDoesNotFitInMemoryNamesTheFolder) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t1") + "\n");
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    const ScanSummary summary =
        ScanWithStore(window, table, [](const TagTable&, const ScanFolder&) { throw std::bad_alloc(); });
    ExpectFailedWith(window, summary, folder.Path() + "/");
    EXPECT_EQ(summary.error->step, ScanStep::WriteResult);
    EXPECT_EQ(summary.error->reason, "the result does not fit in memory");
}

TEST(ScanRunResultStore, GetsTheRecordsAndTheFolderBeforeTheRunEnds) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    folder.Write("a.log", Event("Active", "t1") + "\n" + Event("Inactive", "t2") + "\n");
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    std::vector<std::pair<std::string, std::string>> written;
    const ScanSummary summary = ScanWithStore(window, table, [&](const TagTable& records, const ScanFolder& scanned) {
        EXPECT_EQ(window.calls.back(), "file a.log") << "stored after the end";
        written.emplace_back(scanned.path(), FormatResult(records));
    });
    EXPECT_EQ(summary.outcome, ScanOutcome::Finished);
    EXPECT_EQ(window.Last(), "finished");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, folder.Path() + "/");
    EXPECT_EQ(written[0].second, "'T1;0;1;0\r\n'T2;1;0;0\r\n");
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

TEST(ScanRunResultStore, ItsFailureFailsTheRun) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t1") + "\n");
    RecordingFrontEnd window(folder.Path());
    TagTable table;
    const ScanSummary summary = ScanWithStore(window, table, [&](const TagTable&, const ScanFolder& scanned) {
        throw ScanFailure(OtherError(ScanStep::WriteResult, scanned.path() + "Result.skv",
                                     "cannot write to the pipe: Broken pipe"));
    });
    ExpectFailedWith(window, summary, folder / "Result.skv");
    EXPECT_EQ(summary.error->reason, "cannot write to the pipe: Broken pipe");
    EXPECT_FALSE(folder.Exists("Result.skv"));
}

}  // namespace
}  // namespace tavrix
