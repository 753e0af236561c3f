// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The built report under address-space limits: on any number of threads it
// fails only where it fails on one, and then says the same of what ran out.
// A scaled-down year of one event a second (4 M events in 12 logs, 200 MB):
// its timeline (64 MB) is as large as the address space that glibc reserves
// for the malloc arena of each new thread and keeps once the thread is joined.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "program_run.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::ProgramRun;
using test::TestFolder;

// Twelve logs of one event a second, with 1,000 tags.
void WriteMonthsOfEvents(const TestFolder& folder, int events) {
    static const char* const kKinds[] = {"Active", "Inactive", "Acknowledged"};
    const int months = 12;
    std::string text;
    char line[96];
    for (int month = 0; month < months; ++month) {
        text.clear();
        for (int i = events / months * month; i < events / months * (month + 1); ++i) {
            const int day = i / 86400;
            const int second = i % 86400;
            std::snprintf(line, sizeof line, "2026-%02d-%02d %02d:%02d:%02d ab: %s 12:00:07 T%03d\r\n", 1 + day / 28,
                          1 + day % 28, second / 3600, second / 60 % 60, second % 60, kKinds[i % 3], i * 7 % 1000);
            text += line;
        }
        folder.Write("m" + std::to_string(10 + month) + ".log", text);
    }
}

// tavrix-report --format kpi of `folder` on `jobs` threads with at most
// `megabytes` of address space.
ProgramRun ReportWithin(const TestFolder& folder, int megabytes, const char* jobs) {
    return test::RunProgram("/bin/sh", {"-c", "ulimit -v " + std::to_string(megabytes << 10) + " && exec \"$0\" \"$@\"",
                                        TAVRIX_REPORT_EXECUTABLE, "--format", "kpi", "-j", jobs, folder.Path()});
}

TEST(AddressSpaceLimit, ManyThreadsFailOnlyWhereOneFails) {
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    const TestFolder folder;
    WriteMonthsOfEvents(folder, 4000000);
    bool passedOnOne = false;
    for (const int megabytes : {100, 160, 256, 400, 600}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MiB of address space");
        const ProgramRun one = ReportWithin(folder, megabytes, "1");
        passedOnOne |= one.status == 0;
        for (const char* jobs : {"4", "15"}) {
            const ProgramRun many = ReportWithin(folder, megabytes, jobs);
            EXPECT_EQ(many.status, one.status) << "-j " << jobs << ": " << many.err;
            EXPECT_EQ(many.err, one.err) << "-j " << jobs;
            EXPECT_TRUE(many.out == one.out) << "-j " << jobs << ": the figures differ";
        }
        if (one.status != 0) std::cout << megabytes << " MiB, -j 1: " << one.err;
    }
    EXPECT_TRUE(passedOnOne) << "no limit tried was enough for one thread";
}

}  // namespace
}  // namespace tavrix
