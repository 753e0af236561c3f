// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Failures from outside while "Result.skv" is written: a disk that fills and a
// process that is killed. Each runs in a forked child, so that the limit and
// the kill stay away from the test process.

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "log_text.h"
#include "front_ends.h"
#include "scan_in_child.h"
#include "formats/result_file.h"
#include "statistics/tag_table.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::ChildScan;
using test::ChildScanHooks;
using test::kOldResult;
using test::ScanInChild;
using test::TestFolder;
using Names = std::vector<std::string>;

std::string Quoted(const std::string& path) {
    std::string quoted(1, '"');
    quoted += path;
    quoted += '"';
    return quoted;
}

// ---------------------------------------------------------------------------
// A full disk, played by a file-size limit: past it, writes fail with EFBIG
// (SIGXFSZ is ignored so that the write returns the error instead).

struct DiskCase {
    const char* name;
    std::size_t tagLength;  // the result line is this plus 9 bytes
    long limitMinusResult;  // the file-size limit, relative to the result's size
    bool fits;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class DiskFullTest : public testing::TestWithParam<DiskCase> {};

TEST_P(DiskFullTest, ErrorKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const DiskCase& c = GetParam();
    const TestFolder folder;
    const std::string tag(c.tagLength, 'T');
    folder.Write("a.log", "2026-12-18 10:00:00 ab: Active 12:00:07 " + tag + "\r\n");
    folder.Write("Result.skv", kOldResult);
    const std::string newResult = "'" + tag + ";0;1;0\r\n";
    const long limit = static_cast<long>(newResult.size()) + c.limitMinusResult;
    ASSERT_GE(limit, 0);

    ChildScanHooks hooks;
    hooks.beforeScan = [limit] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) throw std::runtime_error("setrlimit failed");
    };
    const ChildScan scan = ScanInChild(folder.Path(), hooks);

    ASSERT_TRUE(scan.child.exited) << scan.child.Describe();
    EXPECT_EQ(scan.descriptorsAfter, scan.descriptorsBefore);
    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log"}));
    if (c.fits) {
        EXPECT_EQ(scan.last, "finished");
        EXPECT_EQ(folder.Read("Result.skv"), newResult);
    } else {
        EXPECT_EQ(scan.outcome, ScanOutcome::Failed);
        EXPECT_NE(scan.last.find(Quoted(folder / "Result.skv")), std::string::npos) << scan.last;
        EXPECT_NE(scan.last.find("File too large"), std::string::npos) << scan.last;
        EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DiskFullTest,
    testing::Values(
        // Smaller than QFile's write buffer, where a failure would show only
        // when the buffer is flushed at commit.
        DiskCase{"SmallResult", 4000, -3000, false},
        DiskCase{"LargeResult", 1 << 20, -(1 << 19), false},
        DiskCase{"NoRoomAtAll", 10, -19, false},
        DiskCase{"LastByteDoesNotFit", 100000, -1, false},
        DiskCase{"ExactFit", 100000, 0, true}),
    [](const testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Two descriptors to spare: the scan keeps the folder open for the whole run,
// and beside it opens each log, and at the end the result, one after the
// other. A scan that kept any other file open, or opened the next log before
// closing the last, runs out at once.

TEST(FewDescriptors, AreEnoughForAnyNumberOfLogs) {
    const TestFolder folder;
    for (int i = 0; i < 200; ++i) {
        folder.Write(std::to_string(i) + ".log", "2026-12-18 10:00:00 ab: Active 12:00:07 t\r\n");
    }
    ChildScanHooks hooks;
    hooks.beforeScan = [] {
        const int highest = test::OpenDescriptors().back();
        // A descriptor closed below the highest open one would be free too:
        // fill every gap with /dev/null, so that the limit leaves exactly the
        // number of free descriptors intended.
        while (true) {
            const int filler = open("/dev/null", O_RDONLY);
            if (filler < 0) throw std::runtime_error("cannot open /dev/null");
            if (filler > highest) {
                close(filler);
                break;
            }
        }
        // The sanitizers' runtime needs two more, for the pipe through which
        // it checks that memory is readable before it reports on a type.
        const int spare = test::BuiltWithAddressSanitizer() ? 4 : 2;
        const auto limit = static_cast<rlim_t>(highest + 1 + spare);
        const rlimit files{limit, limit};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) throw std::runtime_error("setrlimit failed");
    };
    // The hook runs again after the scan: a second scan under the same limit.
    hooks.afterScan = [&] {
        test::RecordingFrontEnd again(folder.Path());
        TagTable table;
        test::ScanAndStore(again, table);
        return again.Last();
    };
    const ChildScan scan = ScanInChild(folder.Path(), hooks);

    ASSERT_TRUE(scan.child.exited) << scan.child.Describe();
    EXPECT_EQ(scan.last, "finished");
    EXPECT_EQ(scan.extra, "finished");
    EXPECT_EQ(folder.Read("Result.skv"), "'T;0;200;0\r\n");
}

// ---------------------------------------------------------------------------
// Ended while writing: a child rewrites the result over and over, switching
// between two contents, and gets a signal at a random moment. Whatever the
// moment, "Result.skv" must be one of the two contents, whole. SIGINT and
// SIGTERM wait until the write is over, so they leave nothing else behind;
// SIGKILL may leave the killed writer's temporary file, which the next write
// removes.

void Fill(TagTable& table, char letter, int records) {
    for (int i = 0; i < records; ++i) {
        table.RecordTagEvent(static_cast<EventKind>(i % 3), std::string(40, letter) + std::to_string(i));
    }
}

struct SignalCase {
    const char* name;
    int signal;
    bool mayLeaveTemporaryFile;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndedWhileWritingTest : public testing::TestWithParam<SignalCase> {};

TEST_P(EndedWhileWritingTest, ResultIsAlwaysTheWholeOldOrTheWholeNewFileAndNothingIsLeft) {
    const SignalCase& c = GetParam();
    const TestFolder folder;
    const std::string scanPath = folder.Path() + "/";
    TagTable first;
    TagTable second;
    Fill(first, 'A', 20000);   // about 1 MB
    Fill(second, 'B', 12000);  // a different size, so a mix shows
    const std::string firstBytes = FormatResult(first);
    const std::string secondBytes = FormatResult(second);
    WriteResultFile(first, scanPath);

    std::mt19937 random(5);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    int sawFirst = 0;
    int sawSecond = 0;
    int leftOver = 0;
    constexpr int kSignals = 200;
    for (int round = 0; round < kSignals; ++round) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(c.signal, SIG_DFL);
            try {
                for (;;) {
                    WriteResultFile(second, scanPath);
                    WriteResultFile(first, scanPath);
                }
            } catch (...) {
                _exit(3);
            }
        }
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "the writer ended by itself";

        const std::string now = folder.Read("Result.skv");
        ASSERT_TRUE(now == firstBytes || now == secondBytes)
            << "round " << round << ": " << now.size() << " bytes, neither content";
        (now == firstBytes ? sawFirst : sawSecond) += 1;
        // Each write removes what killed writers left, so there is never more
        // than the last one's temporary file.
        const Names entries = folder.Entries();
        ASSERT_EQ(entries.back(), "Result.skv");
        ASSERT_LE(entries.size(), c.mayLeaveTemporaryFile ? 2u : 1u) << "round " << round << ": " << entries.front();
        if (entries.size() == 2) {
            EXPECT_EQ(entries.front().rfind(".Result.skv.", 0), 0u) << entries.front();
            ++leftOver;
        }
    }
    // Both contents turning up shows that the signals came at varied moments.
    EXPECT_GT(sawFirst, 0);
    EXPECT_GT(sawSecond, 0);
    // The next write cleans up after the last killed writer.
    WriteResultFile(second, scanPath);
    EXPECT_EQ(folder.Entries(), Names{"Result.skv"});
    EXPECT_EQ(folder.Read("Result.skv"), secondBytes);
    std::cout << kSignals << " x " << c.name << ": " << sawFirst << " left the first content, " << sawSecond
              << " the second; " << leftOver << " times a temporary file was left for the next write\n";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedWhileWritingTest,
                         testing::Values(SignalCase{"SIGKILL", SIGKILL, true}, SignalCase{"SIGTERM", SIGTERM, false},
                                         SignalCase{"SIGINT", SIGINT, false}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrix
