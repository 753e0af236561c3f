// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The built programs under faults that a test can only inject: the shim of
// tests/fault_shim, preloaded, makes allocations fail from the Nth on, a
// write make no progress, a lock stay taken or a create be interrupted for
// ever. Whatever fails, a program ends with status 1 and a message (or
// succeeds), never aborts or crashes, and leaves the earlier Result.skv and
// nothing else beside it.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavrix
