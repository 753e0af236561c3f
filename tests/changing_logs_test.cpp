// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Logs that change while they are scanned (written on, rotated away), and a
// count in pieces that runs short of memory or descriptors: every scan counts
// each log as it was when it was opened, and fails only where counting one
// file after the other fails.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "front_ends.h"
#include "log_text.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::Event;
using test::RecordingFrontEnd;
using test::TestFolder;

std::string Lines(int count, const std::string& tag) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Event("Active", tag) + "\n";
    return text;
}

void Append(const std::string& path, const std::string& bytes) {
    FILE* const file = std::fopen(path.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

struct LastLineCase {
    const char* name;
    std::string writtenDuringTheScan;  // appended once the log is open
    std::string result;
};

void PrintTo(const LastLineCase& c, std::ostream* os) { *os << c.name; }

class WrittenDuringTheScanTest : public testing::TestWithParam<LastLineCase> {};

// The log ends in a line that its writer has not finished ("... PU"); what
// the writer adds once the scan has opened the log is never read, but tells
// whether that last line was whole.
TEST_P(WrittenDuringTheScanTest, CountsTheLogAsItWasWhenOpened) {
    const TestFolder folder;
    folder.Write("a.log", Lines(30, "t1") + Event("Active", "PU"));
    RecordingFrontEnd window(folder.Path());
    bool appended = false;
    window.onYield = [&] {
        // The third yield is the first inside the log, after its tenth line.
        if (!appended && window.calls.size() > 4) {
            Append(folder / "a.log", GetParam().writtenDuringTheScan);
            appended = true;
        }
        return true;
    };
    TagTable table;
    ASSERT_EQ(test::ScanAndStore(window, table).outcome, ScanOutcome::Finished);
    EXPECT_TRUE(appended);
    EXPECT_EQ(folder.Read("Result.skv"), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenDuringTheScanTest,
    testing::Values(LastLineCase{"NothingMore", "", "'T1;0;30;0\r\n'PU;0;1;0\r\n"},
                    LastLineCase{"TheLineEnds", "\n" + Lines(5, "t2"), "'T1;0;30;0\r\n'PU;0;1;0\r\n"},
                    LastLineCase{"TheLineEndsWithCrLf", "\r\n", "'T1;0;30;0\r\n'PU;0;1;0\r\n"},
                    LastLineCase{"TheLineGoesOn", "MP_1\n" + Lines(5, "t2"), "'T1;0;30;0\r\n"}),
    [](const testing::TestParamInfo<LastLineCase>& info) { return std::string(info.param.name); });

// The log is cut to nothing, as a rotation by copy and truncate does, while
// the window reads its first block: the line that the block ends in is not
// whole, so only the lines before it count.
TEST(CutLog, CountsTheWholeLinesReadBeforeTheCut) {
    const TestFolder folder;
    const std::string log = test::LogWithBlocksEndingInsideTags(32768);
    ASSERT_EQ(log.find('\n', (1 << 20) - 64), (1 << 20) - 52) << "a block no longer ends inside a tag";
    folder.Write("a.log", log);
    RecordingFrontEnd window(folder.Path());
    bool cut = false;
    window.onYield = [&] {
        // The third yield is the first inside the log, after its tenth line.
        if (!cut && window.calls.size() > 4) cut = truncate((folder / "a.log").c_str(), 0) == 0;
        return true;
    };
    TagTable table;
    ASSERT_EQ(test::ScanAndStore(window, table).outcome, ScanOutcome::Finished);
    EXPECT_TRUE(cut);
    EXPECT_EQ(folder.Read("Result.skv"), "'PUMP_STATION_NORTH_WEST;0;16383;0\r\n");
}

// Renames the log away and writes a new one in its place at the first yield
// that finds the reading of the old one under way.
class RotatingFrontEnd : public RecordingFrontEnd {
public:
    RotatingFrontEnd(const TestFolder& folder, std::uint64_t size) : RecordingFrontEnd(folder.Path()), m_Folder(folder), m_Size(size) {}
    bool YieldToEvents(const ScanSummary& progress) override {
        if (!rotated && progress.bytes > 0 && progress.bytes < m_Size / 2) {
            std::rename((m_Folder / "a.log").c_str(), (m_Folder / "a.log.1").c_str());
            m_Folder.Write("a.log", Lines(10, "new"));
            rotated = true;
        }
        return RecordingFrontEnd::YieldToEvents(progress);
    }
    bool rotated = false;

private:
    const TestFolder& m_Folder;
    std::uint64_t m_Size;
};

// A log rotated away by rename while several threads read its pieces: the
// scan counts the old file whole, as it was when it was opened, never a part
// of it and never a mix of old and new.
TEST(RotatedLog, IsCountedWholeOnAnyNumberOfThreads) {
    const TestFolder folder;
    const std::string oldLog = Lines(1000000, "old");
    int rotations = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        folder.Write("a.log", oldLog);
        RotatingFrontEnd window(folder, oldLog.size());
        TagTable table;
        ASSERT_EQ(test::ScanAndStoreInPieces(window, table, 2, 4096).outcome, ScanOutcome::Finished);
        EXPECT_EQ(folder.Read("Result.skv"), "'OLD;0;1000000;0\r\n");
        rotations += window.rotated;
    }
    std::cout << rotations << " of 4 scans saw the log rotated while its pieces were read\n";
}

// Runs the scan of `folder` on `threads` threads in a child whose `limit`
// is lowered to `value` over what it uses before the scan; gives the outcome
// and the error as the window words it.
std::string ScanUnderLimit(const TestFolder& folder, unsigned threads, int resource, rlim_t room) {
    const test::ChildResult child = test::RunInChild([&] {
        rlim_t used = 0;
        if (resource == RLIMIT_NOFILE) {
            for (const int fd : test::OpenDescriptors()) used = std::max<rlim_t>(used, static_cast<rlim_t>(fd) + 1);
        } else {
            used = static_cast<rlim_t>(test::ProcessStatusKb("VmSize")) * 1024;
        }
        const rlimit limit{used + room, used + room};
        if (setrlimit(resource, &limit) != 0) throw std::runtime_error("setrlimit failed");
        test::NullFrontEnd window(folder.Path());
        TagTable table;
        const ScanSummary summary = threads == 1 ? test::ScanAndStore(window, table)
                                                 : test::ScanAndStoreInPieces(window, table, threads, 4096);
        return std::to_string(static_cast<int>(summary.outcome)) + " " +
               (window.error ? DescribeScanError(*window.error) : std::string());
    });
    EXPECT_TRUE(child.exited) << child.Describe();
    return child.output;
}

// What runs short in the attempt in pieces (descriptors for the logs its
// threads hold open, memory for their tables) makes the run count again one
// file after the other, once the attempt has let go of it: the outcome is the
// one-thread scan's, for every limit.
TEST(CountInPieces, RunsShortOnlyWhereOneThreadRunsShort) {
    // The sanitizers' runtime opens a pipe of its own for every check of an
    // object's type, on every thread at once, and reports a false vptr error
    // where a limit leaves it none; nor can it run under an address-space
    // limit. The release build runs this test.
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "the sanitizers' runtime cannot run under these limits";
    const TestFolder folder;
    for (int f = 0; f < 12; ++f) {
        std::string text;
        for (int i = 0; i < 3000; ++i) text += Event("Active", "t" + std::to_string(f * 3000 + i)) + "\n";
        folder.Write("f" + std::to_string(f) + ".log", text);
    }
    for (const rlim_t spare : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(std::to_string(spare) + " spare descriptors");
        const std::string one = ScanUnderLimit(folder, 1, RLIMIT_NOFILE, spare);
        EXPECT_EQ(ScanUnderLimit(folder, 12, RLIMIT_NOFILE, spare), one);
    }
    // From too little room for one table of the folder's 36,000 tags up to
    // room for it but not for twelve threads' blocks and tables: the stacks
    // of threads the attempt ran (glibc keeps those of joined std::threads)
    // must not be missing from the recount either.
    bool finishedOnOne = false;
    for (rlim_t megabytes = 2; megabytes <= 24; megabytes += 2) {
        SCOPED_TRACE(std::to_string(megabytes) + " MiB of address space");
        const std::string one = ScanUnderLimit(folder, 1, RLIMIT_AS, megabytes << 20);
        finishedOnOne |= one == std::to_string(static_cast<int>(ScanOutcome::Finished)) + " ";
        for (const unsigned threads : {2u, 4u, 12u}) {
            EXPECT_EQ(ScanUnderLimit(folder, threads, RLIMIT_AS, megabytes << 20), one) << threads << " threads";
        }
    }
    EXPECT_TRUE(finishedOnOne) << "no room tried was enough for one thread";
}

}  // namespace
}  // namespace tavrix
