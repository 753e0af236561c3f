// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The built programs under faults that a test can only inject: the shim of
// tests/fault_shim, preloaded, makes allocations fail from the Nth on, a
// write make no progress, a lock stay taken or a create be interrupted for
// ever. Whatever fails, a program ends with status 1 and a message (or
// succeeds), never aborts or crashes, and leaves the earlier Result.skv and
// nothing else beside it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "log_text.h"
#include "program_run.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::EventLine;
using test::kOldResult;
using test::ProgramRun;
using test::TestFolder;
using Names = std::vector<std::string>;
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `program` with the shim preloaded and `environment` set for it alone.
ProgramRun RunWithShim(const std::string& program, const std::vector<std::string>& args,
                       const Environment& environment) {
#ifdef TAVRIX_FAULT_SHIM
    setenv("LD_PRELOAD", TAVRIX_FAULT_SHIM, 1);
#endif
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    ProgramRun run = test::RunProgram(program, args);
    unsetenv("LD_PRELOAD");
    for (const auto& [name, value] : environment) unsetenv(name.c_str());
    return run;
}

#ifdef TAVRIX_FAULT_SHIM
#define SKIP_WITHOUT_SHIM()
#else
#define SKIP_WITHOUT_SHIM() GTEST_SKIP() << "no fault shim in a sanitized build (the sanitizer owns malloc)"
#endif

// ---------------------------------------------------------------------------
// A fault that stays: each used to spin for ever or to leave a hundred
// temporary files and say "File exists".

struct StuckCase {
    const char* name;
    const char* variable;
    const char* reason;
};

void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class StuckFaultTest : public testing::TestWithParam<StuckCase> {};

TEST_P(StuckFaultTest, GivesTheRealReasonAndLeavesNothing) {
    SKIP_WITHOUT_SHIM();
    const StuckCase& c = GetParam();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    folder.Write("Result.skv", kOldResult);
    folder.Write("load.html", "old page");

    const ProgramRun scan = RunWithShim(TAVRIX_SCAN_EXECUTABLE, {folder.Path()}, {{c.variable, "1"}});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_EQ(scan.err, "tavrix-scan: cannot write result file " + folder / "Result.skv" + ": " + c.reason + "\n");
    const ProgramRun report =
        RunWithShim(TAVRIX_REPORT_EXECUTABLE, {folder / "Result.skv", "-o", folder / "load.html"}, {{c.variable, "1"}});
    EXPECT_EQ(report.status, 1) << report.err;
    EXPECT_EQ(report.err, "tavrix-report: cannot write " + folder / "load.html" + ": " + c.reason + "\n");

    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log", "load.html"}));
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    EXPECT_EQ(folder.Read("load.html"), "old page");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StuckFaultTest,
    testing::Values(StuckCase{"WriteWritesNothing", "TAVRIX_SHIM_WRITE_ZERO", "Input/output error"},
                    StuckCase{"LockAlwaysTaken", "TAVRIX_SHIM_FLOCK_BUSY", "Resource temporarily unavailable"},
                    StuckCase{"CreateAlwaysInterrupted", "TAVRIX_SHIM_CREATE_EINTR", "Interrupted system call"}),
    [](const testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A log cut to nothing while it is read, as a rotation by copy and truncate
// does: the line that the cut goes through is not whole and never counts, on
// one thread or in pieces; what was read before it counts.

TEST(CutWhileRead, CountsNoPartOfTheLineAcrossTheCut) {
    SKIP_WITHOUT_SHIM();
    const TestFolder folder;
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        folder.Write("a.log", test::LogWithBlocksEndingInsideTags(73728));  // 4.5 MiB: pieces of 1 MiB
        const ProgramRun run = RunWithShim(TAVRIX_SCAN_EXECUTABLE, {"--stdout", "-j", jobs, folder.Path()},
                                           {{"TAVRIX_SHIM_TRUNCATE_AFTER_BLOCK", folder / "a.log"}});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(folder.Read("a.log"), "") << "the log was not cut during the scan";
        if (std::string(jobs) == "1") {
            EXPECT_EQ(run.out, "'PUMP_STATION_NORTH_WEST;0;16383;0\r\n");
        } else {
            // Which pieces were read before the cut varies from run to run.
            EXPECT_TRUE(std::regex_match(run.out, std::regex("('PUMP_STATION_NORTH_WEST;0;[0-9]+;0\r\n)?"))) << run.out;
        }
    }
}

// ---------------------------------------------------------------------------
// A source that cannot be looked at (stat fails with EIO, at the first look
// only or at every one) is named with that reason, never read as a file.

TEST(SourceThatCannotBeLookedAt, IsNamedWithTheSystemsReason) {
    SKIP_WITHOUT_SHIM();
    const TestFolder folder;
    folder.MakeFolder("logs");
    folder.Write("logs/a.log", EventLine("Active", "t1"));
    for (const char* once : {"1", "0"}) {
        SCOPED_TRACE(std::string("once: ") + once);
        const ProgramRun report = RunWithShim(
            TAVRIX_REPORT_EXECUTABLE, {"--format", "skv", folder / "logs"},
            {{"TAVRIX_SHIM_STAT_ERRNO", std::to_string(EIO)}, {"TAVRIX_SHIM_STAT_PATH", "/logs"}, {"TAVRIX_SHIM_STAT_ONCE", once}});
        EXPECT_EQ(report.status, 1);
        EXPECT_EQ(report.err, "tavrix-report: cannot open source " + folder / "logs" + ": Input/output error\n");
        EXPECT_EQ(report.out, "");
    }
}

// ---------------------------------------------------------------------------
// iconv that cannot load a charset for a reason of the system's: the run
// fails naming it (status 1); only a charset iconv does not know (EINVAL) is
// the usage error of an unknown encoding.

TEST(EncodingThatCannotBeLoaded, NamesTheSystemsReason) {
    SKIP_WITHOUT_SHIM();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    struct Case {
        int error;
        int status;
        std::string message;  // after "program: "
    };
    for (const Case& c : {Case{EIO, 1, "cannot load encoding 'CP1252': Input/output error\n"},
                          Case{ENOMEM, 1, "cannot load encoding 'CP1252': Cannot allocate memory\n"},
                          Case{EINVAL, 2, "unknown encoding 'CP1252': use auto, utf-8 or a charset that iconv knows (see "
                                          "iconv --list)\n"}}) {
        SCOPED_TRACE(c.message);
        const Environment fault = {{"TAVRIX_SHIM_ICONV_ERRNO", std::to_string(c.error)}};
        const ProgramRun report = RunWithShim(TAVRIX_REPORT_EXECUTABLE, {"--encoding", "CP1252", "--format", "csv", folder.Path()}, fault);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.err.substr(0, report.err.find('\n') + 1), "tavrix-report: " + c.message);
        EXPECT_EQ(report.out, "");
        const ProgramRun scan =
            RunWithShim(TAVRIX_SCAN_EXECUTABLE, {"--stdout", "--encoding", "CP1252", "--format", "csv", folder.Path()}, fault);
        EXPECT_EQ(scan.status, c.status);
        EXPECT_EQ(scan.err.substr(0, scan.err.find('\n') + 1), "tavrix-scan: " + c.message);
        EXPECT_EQ(scan.out, "");
    }
    EXPECT_EQ(folder.Entries(), Names{"a.log"});
}

// ---------------------------------------------------------------------------
// Every write taking nothing (write returns 0), as strace injects it: stdio
// writes standard error by a call inside the C library, which no preloaded
// shim can reach. The message is given up and the run ends with its status,
// where stdio alone would try again for ever; each run is ended after 10
// seconds, so that a spin shows as status 137.

TEST(StandardErrorThatTakesNothing, IsGivenUpAndTheRunEnds) {
    if (access("/usr/bin/strace", X_OK) != 0 || access("/usr/bin/timeout", X_OK) != 0) {
        GTEST_SKIP() << "strace or timeout is not installed";
    }
    // The sanitizers probe memory by writing to a pipe of their own, which
    // the injection makes fail: they would report objects that are sound.
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "the sanitizers cannot run with every write taking nothing";
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    folder.Write("Result.skv", kOldResult);
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int status;
    };
    for (const Case& c : {Case{TAVRIX_SCAN_EXECUTABLE, {folder.Path()}, 1},
                          Case{TAVRIX_SCAN_EXECUTABLE, {"-v", folder / "missing"}, 1},
                          Case{TAVRIX_SCAN_EXECUTABLE, {"--bogus"}, 2},
                          Case{TAVRIX_REPORT_EXECUTABLE, {folder / "Result.skv", "-o", folder / "load.html"}, 1},
                          Case{TAVRIX_REPORT_EXECUTABLE, {"--top", "0", folder.Path()}, 2},
                          // Standard output that takes nothing fails the run as well.
                          Case{TAVRIX_SCAN_EXECUTABLE, {"--stdout", folder.Path()}, 1},
                          Case{TAVRIX_REPORT_EXECUTABLE, {"--format", "skv", folder.Path()}, 1}}) {
        std::vector<std::string> args = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                                         "inject=write:retval=0", "/usr/bin/timeout", "-s", "KILL", "10", c.program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun run = test::RunProgram("/usr/bin/strace", args);
        if (run.err.find("PTRACE") != std::string::npos || run.err.find("ptrace") != std::string::npos) {
            GTEST_SKIP() << "strace cannot trace here: " << run.err;
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log"}));
}

// ---------------------------------------------------------------------------
// The safe replace of an output under a fault of one call. A temporary file
// whose look (fstat) fails once is taken away before the next is tried, so
// the write succeeds with nothing left beside it; a mode that cannot be set
// fails the write, so a result readable by its owner alone never becomes
// readable by others.

TEST(SafeReplace, TemporaryFileWhoseLookFailsIsTakenAway) {
    SKIP_WITHOUT_SHIM();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    folder.Write("Result.skv", kOldResult);
    folder.Write("load.html", "old page");
    const Environment fault = {{"TAVRIX_SHIM_FSTAT_PARTIAL_EIO", "1"}};
    const ProgramRun scan = RunWithShim(TAVRIX_SCAN_EXECUTABLE, {folder.Path()}, fault);
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(folder.Read("Result.skv"), "'T1;0;1;0\r\n");
    const ProgramRun report = RunWithShim(TAVRIX_REPORT_EXECUTABLE, {folder / "Result.skv", "-o", folder / "load.html"}, fault);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(folder.Read("load.html").rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log", "load.html"}));
}

TEST(SafeReplace, ModeThatCannotBeSetFailsTheWriteAndKeepsTheOldFile) {
    SKIP_WITHOUT_SHIM();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    folder.Write("Result.skv", kOldResult);
    folder.Write("load.html", "old page");
    for (const char* name : {"Result.skv", "load.html"}) ASSERT_EQ(chmod((folder / name).c_str(), 0600), 0);
    const Environment fault = {{"TAVRIX_SHIM_FCHMOD_EIO", "1"}};
    const ProgramRun scan = RunWithShim(TAVRIX_SCAN_EXECUTABLE, {folder.Path()}, fault);
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.err, "tavrix-scan: cannot write result file " + folder / "Result.skv" + ": Input/output error\n");
    const ProgramRun report = RunWithShim(TAVRIX_REPORT_EXECUTABLE, {folder / "Result.skv", "-o", folder / "load.html"}, fault);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err, "tavrix-report: cannot write " + folder / "load.html" + ": Input/output error\n");
    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log", "load.html"}));
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    EXPECT_EQ(folder.Read("load.html"), "old page");
    for (const char* name : {"Result.skv", "load.html"}) {
        struct stat info {};
        ASSERT_EQ(stat((folder / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

// ---------------------------------------------------------------------------
// A log of the listing whose look (fstatat) fails for a reason other than
// its absence: the scan fails naming it, as when it cannot be opened, on
// one thread and on several.

TEST(LogThatCannotBeLookedAt, FailsTheScanWithItsPathAndReason) {
    SKIP_WITHOUT_SHIM();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    folder.Write("b.log", EventLine("Active", "t2"));
    for (const auto& [error, reason] : {std::pair{EIO, "Input/output error"}, std::pair{ENOMEM, "Cannot allocate memory"}}) {
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(std::string(reason) + ", -j " + threads);
            folder.Write("Result.skv", kOldResult);
            const ProgramRun scan =
                RunWithShim(TAVRIX_SCAN_EXECUTABLE, {"-j", threads, folder.Path()},
                            {{"TAVRIX_SHIM_STAT_ERRNO", std::to_string(error)}, {"TAVRIX_SHIM_STAT_PATH", "b.log"}});
            EXPECT_EQ(scan.status, 1) << scan.err;
            EXPECT_EQ(scan.err, "tavrix-scan: cannot open log file " + folder / "b.log" + ": " + reason + "\n");
            EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
        }
    }
    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log", "b.log"}));
}

// ---------------------------------------------------------------------------
// Memory that runs out at every allocation of a small run in turn.

struct SweepCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;  // "@" stands for the folder
    bool writesResult;              // else Result.skv must stay the old one
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemoryTest : public testing::TestWithParam<SweepCase> {};

TEST_P(OutOfMemoryTest, EveryAllocationThatFailsEndsTheRunWithAMessage) {
    SKIP_WITHOUT_SHIM();
    const SweepCase& c = GetParam();
    const TestFolder folder;
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg == "@" ? folder.Path() : arg == "@r" ? folder / "r.skv" : arg);
    const auto prepare = [&] {
        for (const std::string& name : folder.Entries()) std::remove((folder / name).c_str());
        for (int i = 0; i < 3; ++i) {
            folder.Write("m" + std::to_string(i) + ".log", EventLine("Active", "pump " + std::to_string(i)) +
                                                               EventLine("Inactive", "pump 1") + "no event\r\n");
        }
        folder.Write("r.skv", "'VALVE;1;2;3\r\n");
        folder.Write("Result.skv", kOldResult);
    };
    const Names entries = {"Result.skv", "m0.log", "m1.log", "m2.log", "r.skv"};

    prepare();
    const TestFolder counter;
    const ProgramRun whole = RunWithShim(c.program, args, {{"TAVRIX_SHIM_COUNT_TO", counter / "count"}});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string newResult = folder.Read("Result.skv");
    const unsigned long allocations = std::stoul(test::ReadFile(counter / "count"));
    ASSERT_GT(allocations, 10u);

    std::vector<std::string> faults;
    int failed = 0;
    // A little past the count: a run on threads may allocate a few more.
    for (unsigned long n = 1; n <= allocations + 20; ++n) {
        prepare();
        const ProgramRun run = RunWithShim(c.program, args, {{"TAVRIX_SHIM_FAIL_ALLOC_FROM", std::to_string(n)}});
        const std::string result = folder.Read("Result.skv");
        std::string fault;
        if (run.status != 0 && run.status != 1) {
            fault = "status " + std::to_string(run.status);
        } else if (run.status == 1 && (run.err.empty() || run.err.back() != '\n')) {
            fault = "status 1 without a message";
        } else if (result != kOldResult && !(c.writesResult && result == newResult)) {
            fault = "Result.skv damaged";
        } else if (folder.Entries() != entries) {
            fault = "something left beside Result.skv";
        }
        if (!fault.empty()) faults.push_back("allocation " + std::to_string(n) + ": " + fault + ": " + run.err);
        if (run.status == 1) ++failed;
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " runs went wrong, the first: " << faults.front();
    EXPECT_GT(failed, 0);
    std::cout << c.name << ": " << allocations << " allocations, " << failed << " runs ended with a message\n";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OutOfMemoryTest,
    testing::Values(SweepCase{"ScanOnFourThreads", TAVRIX_SCAN_EXECUTABLE, {"-q", "-j", "4", "@"}, true},
                    SweepCase{"ScanToStandardOutput", TAVRIX_SCAN_EXECUTABLE, {"--stdout", "@"}, false},
                    SweepCase{"ReportPage", TAVRIX_REPORT_EXECUTABLE, {"--format", "html", "@", "@r"}, false}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrix
