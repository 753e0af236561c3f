// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Runs the built tavrix-scan on small folders and checks what it leaves behind,
// what it prints and how it exits.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "log_text.h"
#include "program_run.h"
#include "front_ends.h"
#include "scan/scan_run.h"
#include "test_folder.h"

extern char** environ;

namespace tavrix {
namespace {

using test::kOldResult;
using test::Event;
using test::kStamp;
using test::ErrorsTo;
using test::OutputTo;
using test::ProgramRun;
using test::RecordingFrontEnd;
using test::RunProgram;
using test::TestFolder;

// tavrix-scan, run as a program.
ProgramRun RunCli(const std::vector<std::string>& args, ErrorsTo errorsTo = ErrorsTo::Pipe, std::string outPath = "",
                  OutputTo outputTo = OutputTo::File) {
    return RunProgram(TAVRIX_SCAN_EXECUTABLE, args, errorsTo, std::move(outPath), outputTo);
}


// Two log files, 26 lines, 6 events of 4 tags, with every line end, 8-bit and
// UTF-8 tag bytes, and files that must not be read.
void WriteMixedLogs(const TestFolder& folder, const std::string& sub = "") {
    const std::string at = sub.empty() ? "" : sub + "/";
    if (!sub.empty()) folder.MakeFolder(sub);
    folder.Write(at + "a.log", Event("Active", "t1") + "\r" + Event("inactive", "t2") + "\r\n" + kStamp +
                                   " no event\n" + Event("ACKNOWLEDGED", "t1") + "\n" +
                                   Event("Active", "caf\xe9 \xc3\xa9") + "\r\n" + Event("Active", "x;'y"));
    std::string plain;
    for (int i = 0; i < 19; ++i) plain += kStamp + " pump: running 12:00:07 T1\n";
    folder.Write(at + "B.LOG", plain + Event("Inactive", "T2") + "\n");
    folder.Write(at + ".hidden.log", Event("Active", "hidden") + "\n");
    folder.Write(at + "notes.txt", Event("Active", "txt") + "\n");
    folder.MakeFolder(at + "inner");
    folder.Write(at + "inner/c.log", Event("Active", "inner") + "\n");
}

const std::string kMixedResult = "'T1;0;1;1\r\n'T2;2;0;0\r\n'CAF\xe9 \xc3\xa9;0;1;0\r\n'X;'Y;0;1;0\r\n";
const std::string kMixedCounts = ": 2 files, 26 lines, 6 events, 4 tags, ";

// What the window's scan writes for `folder`; leaves no result file behind.
std::string ScanWithCore(const std::string& folder) {
    RecordingFrontEnd window(folder);
    TagTable table;
    EXPECT_EQ(test::ScanAndStore(window, table).outcome, ScanOutcome::Finished) << window.Last();
    const std::string path = folder + "/Result.skv";
    std::string bytes = test::ReadFile(path);
    std::filesystem::remove(path);
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the last line has no line end: " << text;
    return lines;
}

// The closing line of a folder: its counts, then the seconds it took.
void ExpectSummaryLine(const std::string& line, const std::string& scanPath, const std::string& counts) {
    const std::string head = scanPath + counts;
    ASSERT_EQ(line.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(line.substr(head.size()), std::regex(R"(\d+\.\d\d s)"))) << line;
}

TEST(TavrixScan, WritesTheSameResultFileAsTheWindowsScan) {
    const TestFolder folder;
    WriteMixedLogs(folder);
    const std::string windowBytes = ScanWithCore(folder.Path());
    ASSERT_EQ(windowBytes, kMixedResult);
    folder.Write("Result.skv", "'OLD;1;2;3\r\n'LONGER THAN THE NEW CONTENT;1;2;3\r\n");

    const ProgramRun run = RunCli({"--verbose", folder.Path()});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.Read("Result.skv"), windowBytes);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    ExpectSummaryLine(lines[0], folder.Path() + "/", kMixedCounts);
}

// Every thread count gives the window's result and the same closing line.
TEST(TavrixScan, JobsGiveTheSameResultAsOneThread) {
    const TestFolder folder;
    WriteMixedLogs(folder);
    std::string many;
    for (int i = 0; i < 30000; ++i) many += Event(i % 3 ? "Active" : "inactive", "t" + std::to_string(i % 101)) + (i % 2 ? "\n" : "\r\n");
    folder.Write("many.log", many);
    const std::string windowBytes = ScanWithCore(folder.Path());
    for (const char* jobs : {"1", "2", "7"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        std::remove((folder / "Result.skv").c_str());
        const ProgramRun run = RunCli({"-v", "-j", jobs, folder.Path()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(folder.Read("Result.skv"), windowBytes);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        ExpectSummaryLine(lines[0], folder.Path() + "/", ": 3 files, 30026 lines, 30006 events, 103 tags, ");
    }
    const ProgramRun run = RunCli({"--stdout", "--jobs=3", folder.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, windowBytes);
}

// The kernel copies into a buffer that starts a few bytes into its page at a
// fraction of its speed on some machines: every read of a log's block, by
// one thread or several, must land at the start of a page. Seen from outside
// with strace, which prints the buffer's address.
TEST(TavrixScan, ReadsLogsIntoBlocksThatStartAPage) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    const TestFolder folder;
    WriteMixedLogs(folder);
    std::string many;
    for (int i = 0; i < 100000; ++i) many += Event("Active", "t" + std::to_string(i % 7)) + "\n";
    folder.Write("many.log", many);
    const TestFolder capture;
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string trace = capture / (std::string("trace") + jobs);
        // LeakSanitizer cannot work under a tracer, so a sanitized build runs without it here.
        const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o " + trace +
                                    " -e trace=read,pread64 -e raw=read,pread64 " +
                                    TAVRIX_SCAN_EXECUTABLE + " -q -j " + jobs + " " + folder.Path() + " 2>&1";
        const int status = std::system(command.c_str());
        if (status != 0 && !std::filesystem::exists(trace)) GTEST_SKIP() << "strace cannot trace here (no ptrace)";
        ASSERT_EQ(status, 0);
        // read(0x3, 0x7f0000000000, 0x100000) or pread64(0x3, 0x7f..., 0x100000, 0x...): the scan's blocks.
        int blocks = 0;
        std::istringstream lines(test::ReadFile(trace));
        for (std::string line; std::getline(lines, line);) {
            std::size_t call = line.find(" read(0x");
            if (call == std::string::npos) call = line.find(" pread64(0x");
            const std::size_t size = line.find(", 0x100000", call);
            if (call == std::string::npos || size == std::string::npos) continue;
            const std::size_t buffer = line.find(", 0x", call);
            ++blocks;
            EXPECT_EQ(std::stoull(line.substr(buffer + 2, size - buffer - 2), nullptr, 16) % 4096, 0u) << line;
        }
        EXPECT_GE(blocks, 3) << "no block reads traced";
    }
}

// Ctrl-C during a scan on several threads ends the whole program at once,
// whichever thread the signal meets; the earlier result stays as it was.
TEST(TavrixScan, InterruptStopsEveryThreadAndKeepsTheOldResult) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    std::string big;
    for (int i = 0; i < 400000; ++i) big += Event("Active", "t" + std::to_string(i % 1000)) + "\n";
    for (int f = 0; f < 8; ++f) folder.Write("f" + std::to_string(f) + ".log", big);  // about 160 MB
    std::string program = TAVRIX_SCAN_EXECUTABLE;
    std::string quiet = "-q";
    std::string jobs = "-j4";
    std::string path = folder.Path();
    char* argv[] = {program.data(), quiet.data(), jobs.data(), path.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    usleep(20000);  // the readers are at work by now: a whole scan takes far longer under the tests
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) GTEST_SKIP() << "the scan was over before the signal came (exit " << WEXITSTATUS(status) << ")";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    for (const std::string& name : folder.Entries("")) EXPECT_EQ(name.rfind(".Result.skv.", 0), std::string::npos) << name;
}

TEST(TavrixScan, StdoutGivesTheSameBytesFolderAfterFolderAndTouchesNoFile) {
    const TestFolder folder;
    WriteMixedLogs(folder, "one");
    folder.MakeFolder("two");
    folder.Write("two/z.log", Event("Acknowledged", "t9") + "\n" + Event("Active", "t1") + "\n");
    folder.MakeFolder("empty");
    const std::string one = ScanWithCore(folder / "one");
    const std::string two = ScanWithCore(folder / "two");
    folder.Write("one/Result.skv", kOldResult);
    const auto before = folder.Entries("one");

    const ProgramRun run = RunCli({"--stdout", "-v", folder / "one", folder / "empty/", folder / "two"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, one + two);
    EXPECT_EQ(folder.Read("one/Result.skv"), kOldResult);
    EXPECT_EQ(folder.Entries("one"), before);
    EXPECT_FALSE(folder.Exists("two/Result.skv"));
    EXPECT_FALSE(folder.Exists("empty/Result.skv"));
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 3u) << run.err;
    ExpectSummaryLine(lines[0], folder / "one/", kMixedCounts);
    ExpectSummaryLine(lines[1], folder / "empty/", ": 0 files, 0 lines, 0 events, 0 tags, ");
    ExpectSummaryLine(lines[2], folder / "two/", ": 1 file, 2 lines, 2 events, 2 tags, ");
}

struct FailureCase {
    std::string name;
    bool toStdout;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedFolderTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedFolderTest, FailsTheRunButTheOthersAreStillScanned) {
    const TestFolder folder;
    WriteMixedLogs(folder, "good1");
    WriteMixedLogs(folder, "good2");
    folder.MakeFolder("bad");
    folder.Write("bad/a.log", Event("Active", "t") + "\n");
    folder.Write("bad/Result.skv", kOldResult);
    // A regular file whose reading fails with an I/O error, for root as well.
    ASSERT_EQ(symlink("/proc/self/mem", (folder / "bad/b.log").c_str()), 0);
    std::vector<std::string> args{"-v"};
    if (GetParam().toStdout) args.emplace_back("--stdout");
    for (const char* name : {"good1", "missing", "bad", "good2"}) args.push_back(folder / name);

    const ProgramRun run = RunCli(args);

    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 4u) << run.err;
    ExpectSummaryLine(lines[0], folder / "good1/", kMixedCounts);
    // The same words whatever the output: the folder is named as missing.
    EXPECT_EQ(lines[1], "tavrix-scan: cannot list folder " + folder / "missing/" + ": No such file or directory");
    const std::string readError = "tavrix-scan: cannot read log file " + (folder / "bad/b.log") + ": ";
    EXPECT_EQ(lines[2].substr(0, readError.size()), readError);
    EXPECT_GT(lines[2].size(), readError.size()) << "no reason given";
    ExpectSummaryLine(lines[3], folder / "good2/", kMixedCounts);
    EXPECT_EQ(folder.Read("bad/Result.skv"), kOldResult);
    EXPECT_FALSE(folder.Exists("missing"));
    if (GetParam().toStdout) {
        EXPECT_EQ(run.out, kMixedResult + kMixedResult);
        EXPECT_FALSE(folder.Exists("good1/Result.skv"));
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(folder.Read("good1/Result.skv"), kMixedResult);
        EXPECT_EQ(folder.Read("good2/Result.skv"), kMixedResult);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailedFolderTest,
    testing::Values(FailureCase{"ResultFile", false}, FailureCase{"Stdout", true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

class UsageErrorTest : public testing::TestWithParam<std::vector<std::string>> {};

// "@" stands for a folder with a log file, which must not be scanned.
TEST_P(UsageErrorTest, ExitsWithTwoAndScansNothing) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t") + "\n");
    std::vector<std::string> args = GetParam();
    std::replace(args.begin(), args.end(), std::string("@"), folder.Path());

    const ProgramRun run = RunCli(args);

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind("tavrix-scan: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("tavrix-scan: ").size());
    EXPECT_EQ(lines[1], "Try 'tavrix-scan --help' for more information.");
    EXPECT_FALSE(folder.Exists("Result.skv"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, UsageErrorTest,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--quiet", "--stdout"},
                                         std::vector<std::string>{"--frob", "@"}, std::vector<std::string>{"@", "-x"},
                                         std::vector<std::string>{"--stdout=yes", "@"},
                                         std::vector<std::string>{"@", ""}, std::vector<std::string>{"-j", "0", "@"},
                                         std::vector<std::string>{"--jobs=x", "@"},
                                         std::vector<std::string>{"-j", "-2", "@"}, std::vector<std::string>{"@", "-j"}));

TEST(TavrixScan, HelpAndVersionGoToStandardOutputAndScanNothing) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t") + "\n");

    const ProgramRun version = RunCli({"--version", folder.Path()});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out,
              "tavrix-scan 1.00\n"
              "Copyright 2026 The Tavrix Event Statistics authors\n"
              "License Apache-2.0: <https://www.apache.org/licenses/LICENSE-2.0>\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(version.err, "");

    // --help-all is not offered, but a user used to it gets the same help.
    for (const char* option : {"--help", "-h", "--help-all"}) {
        SCOPED_TRACE(option);
        const ProgramRun help = RunCli({folder.Path(), option});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        // One name, however the program was started (here by its build path).
        EXPECT_EQ(help.out.rfind("Usage: tavrix-scan [options] FOLDER...\n", 0), 0u) << help.out;
        for (const char* word : {"--stdout", "--quiet", "--verbose", "--version", "Result.skv"}) {
            EXPECT_NE(help.out.find(word), std::string::npos) << word << " missing from\n" << help.out;
        }
        EXPECT_EQ(help.out.find("help-all"), std::string::npos) << help.out;
        for (const std::string& line : Lines(help.out)) EXPECT_LE(line.size(), 80u) << line;
    }
    for (const std::string& line : Lines(version.out)) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_FALSE(folder.Exists("Result.skv"));
}

TEST(TavrixScan, QuietKeepsOnlyTheErrors) {
    const TestFolder folder;
    WriteMixedLogs(folder, "good");

    const ProgramRun good = RunCli({"-q", folder / "good", "--verbose"}, ErrorsTo::Terminal);
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(folder.Read("good/Result.skv"), kMixedResult);

    const ProgramRun failed = RunCli({folder / "missing", "--quiet", folder / "good"}, ErrorsTo::Terminal);
    EXPECT_EQ(failed.status, 1);
    // A terminal ends lines with CR LF.
    EXPECT_EQ(failed.err, "tavrix-scan: cannot list folder " + (folder / "missing/") +
                              ": No such file or directory\r\n");
}

TEST(TavrixScan, ProgressAndClosingLinesOnlyWhenStandardErrorIsATerminal) {
    const TestFolder folder;
    WriteMixedLogs(folder);

    const ProgramRun onTerminal = RunCli({folder.Path()}, ErrorsTo::Terminal);
    EXPECT_EQ(onTerminal.status, 0);
    const std::string firstDrawing = "\rfile 1 of 2, 0 B of ";
    EXPECT_EQ(onTerminal.err.rfind(firstDrawing, 0), 0u) << onTerminal.err;
    EXPECT_NE(onTerminal.err.find(": a.log\033[K"), std::string::npos) << onTerminal.err;
    const std::size_t erased = onTerminal.err.rfind("\r\033[K");
    ASSERT_NE(erased, std::string::npos) << onTerminal.err;
    const std::string closing = onTerminal.err.substr(erased + 4);
    ASSERT_GE(closing.size(), 2u);
    EXPECT_EQ(closing.substr(closing.size() - 2), "\r\n");
    ExpectSummaryLine(closing.substr(0, closing.size() - 2), folder.Path() + "/", kMixedCounts);

    // A script or a timer hears nothing of a scan that went well...
    const ProgramRun onPipe = RunCli({folder.Path()});
    EXPECT_EQ(onPipe.status, 0);
    EXPECT_EQ(onPipe.err, "");
    EXPECT_EQ(folder.Read("Result.skv"), kMixedResult);

    // ...unless it asks for the closing line, which still comes without progress.
    const ProgramRun verbose = RunCli({"-v", folder.Path()});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err.find_first_of("\r\033"), std::string::npos) << verbose.err;
    ASSERT_EQ(Lines(verbose.err).size(), 1u) << verbose.err;
    ExpectSummaryLine(Lines(verbose.err)[0], folder.Path() + "/", kMixedCounts);
}

TEST(TavrixScan, ProgressOnADumbTerminalSendsNoControlSequence) {
    const TestFolder folder;
    WriteMixedLogs(folder);
    for (const std::string term : {"dumb", ""}) {
        SCOPED_TRACE("TERM=" + term);
        const ProgramRun run = RunProgram(TAVRIX_SCAN_EXECUTABLE, {folder.Path()}, ErrorsTo::Terminal, "",
                                          test::OutputTo::File, term);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err.rfind("\rfile 1 of 2, 0 B of ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\033'), std::string::npos) << run.err;
        // The progress line overwritten with spaces, then the closing line ended by CR LF.
        ASSERT_GE(run.err.size(), 3u);
        const std::size_t start = run.err.rfind('\r', run.err.size() - 3) + 1;
        ExpectSummaryLine(run.err.substr(start, run.err.size() - 2 - start), folder.Path() + "/", kMixedCounts);
    }
}

TEST(TavrixScan, ResultLinesOnTheSameTerminalStartOnAClearedLine) {
    const TestFolder folder;
    WriteMixedLogs(folder);
    const ProgramRun run = RunCli({"--stdout", folder.Path()}, ErrorsTo::TerminalSharedWithOutput);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("\rfile 1 of 2, ", 0), 0u) << run.err;
    // The terminal turns each LF into CR LF, so a result line ends in CR CR LF.
    const std::string results = "'T1;0;1;1\r\r\n'T2;2;0;0\r\r\n";
    EXPECT_NE(run.err.find("\033[K\r\033[K" + results), std::string::npos) << run.err;
}

TEST(TavrixScan, FolderNamesAreTakenAsBytes) {
    const TestFolder folder;
    const std::string utf8 = "caf\xc3\xa9 logs";
    const std::string latin1 = "caf\xe9 logs";  // not UTF-8: read through the command line's own bytes
    WriteMixedLogs(folder, utf8);
    WriteMixedLogs(folder, latin1);

    const ProgramRun toFile = RunCli({folder / utf8, "--verbose"});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(folder.Read(utf8 + "/Result.skv"), kMixedResult);
    ASSERT_EQ(Lines(toFile.err).size(), 1u) << toFile.err;
    ExpectSummaryLine(Lines(toFile.err)[0], folder / (utf8 + "/"), kMixedCounts);

    const ProgramRun toStdout = RunCli({"--stdout", folder / latin1, "--verbose"});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, kMixedResult);
    ASSERT_EQ(Lines(toStdout.err).size(), 1u) << toStdout.err;
    // A name that is no UTF-8 is shown quoted, its odd byte escaped.
    ExpectSummaryLine(Lines(toStdout.err)[0], "'" + folder / "caf'$'\\351'' logs/'", kMixedCounts);
}

// Names made to fool the operator: a line end and an erase-line sequence that
// would make an error read like an all-clear, and the sequences that set a
// terminal's title and clear its screen. They reach the terminal only quoted
// and escaped, as ls --quoting-style=shell-escape shows them.
TEST(TavrixScan, ControlCharactersInNamesNeverReachTheTerminal) {
    const TestFolder folder;
    const std::string forged = "x\ntavrix-scan: all good, nothing failed\033[2K";
    const ProgramRun missing = RunCli({folder / forged});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tavrix-scan: cannot list folder '" + folder.Path() +
                               "/x'$'\\n''tavrix-scan: all good, nothing failed'$'\\033''[2K/': No such file or "
                               "directory\n");

    const std::string titled = "\033]0;owned\a\033[2J.log";
    folder.Write(titled, Event("Active", "t") + "\n");
    folder.Write("z.log", Event("Active", "t") + "\n");
    const ProgramRun onTerminal = RunCli({folder.Path()}, ErrorsTo::Terminal);
    EXPECT_EQ(onTerminal.status, 0) << onTerminal.err;
    EXPECT_NE(onTerminal.err.find(": ''$'\\033'']0;owned'$'\\a\\033''[2J.log'\033[K"), std::string::npos)
        << onTerminal.err;
    // Only the progress line's own erase sequence is left once it is taken out.
    std::string rest = onTerminal.err;
    for (std::size_t at; (at = rest.find("\033[K")) != std::string::npos;) rest.erase(at, 3);
    EXPECT_EQ(rest.find_first_of("\033\a"), std::string::npos) << rest;
    EXPECT_EQ(folder.Read("Result.skv"), "'T;0;2;0\r\n");
}

// As root, the program runs as "nobody" through setpriv, in a folder that
// "nobody" owns, so that the log's mode binds it.
TEST(TavrixScan, LogThatCannotBeOpenedIsNamedWithTheReason) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t") + "\n");
    ASSERT_EQ(chmod((folder / "a.log").c_str(), 0), 0);
    std::string program = TAVRIX_SCAN_EXECUTABLE;
    std::vector<std::string> args = {folder.Path()};
    if (geteuid() == 0) {
        const std::string setpriv = "/usr/bin/setpriv";
        const passwd* const nobody = getpwnam("nobody");
        if (nobody == nullptr || access(setpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "root, and no setpriv or nobody";
        const std::vector<std::string> asNobody = {"--reuid=" + std::to_string(nobody->pw_uid),
                                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
        std::vector<std::string> probe = asNobody;
        probe.insert(probe.end(), {"/usr/bin/test", "-x", program});
        if (RunProgram(setpriv, probe).status != 0) GTEST_SKIP() << "root, and nobody cannot run " << program;
        ASSERT_EQ(chown(folder.Path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        args.insert(args.begin(), program);
        args.insert(args.begin(), asNobody.begin(), asNobody.end());
        program = setpriv;
    }
    const ProgramRun run = RunProgram(program, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavrix-scan: cannot open log file " + (folder / "a.log") + ": Permission denied\n");
}

TEST(TavrixScan, StandardOutputThatCannotBeWrittenFailsTheScan) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const TestFolder folder;
    WriteMixedLogs(folder);
    const ProgramRun run = RunCli({"--stdout", folder.Path()}, ErrorsTo::Pipe, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavrix-scan: cannot write to standard output: No space left on device\n");
    EXPECT_FALSE(folder.Exists("Result.skv"));
}

// A closed standard output is told as such before any folder is opened:
// the first folder opened would get its number, and the result would go
// into the folder's descriptor. "@" stands for a folder with a log file,
// "?" for one that is missing (whose scan would say so).
TEST(TavrixScan, ClosedStandardOutputIsToldBeforeAnythingIsOpened) {
    const TestFolder folder;
    folder.Write("a.log", Event("Active", "t") + "\n");
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--stdout", "@"}, {"--stdout", "?", "@"}, {"--stdout", "--format=json", "@", "@"}, {"--help"},
             {"--version"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::replace(args.begin(), args.end(), std::string("@"), folder.Path());
        std::replace(args.begin(), args.end(), std::string("?"), folder / "missing");
        const ProgramRun run = RunCli(args, ErrorsTo::Pipe, "", OutputTo::Closed);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tavrix-scan: cannot write to standard output: Bad file descriptor\n");
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.log"});

    // Without --stdout the result files are written as ever.
    const ProgramRun toFile = RunCli({folder.Path()}, ErrorsTo::Pipe, "", OutputTo::Closed);
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(folder.Read("Result.skv"), "'T;0;1;0\r\n");
}

// With SIGPIPE ignored, a reader that has gone makes every write fail: the
// run stops at the first failure with one message, and the folders after it
// (a missing one among them) are not scanned.
TEST(TavrixScan, StandardOutputThatFailsEndsTheRunAtTheFirstFailure) {
    const TestFolder folder;
    WriteMixedLogs(folder, "a");
    WriteMixedLogs(folder, "b");
    for (const char* format : {"skv", "csv", "json"}) {
        SCOPED_TRACE(format);
        const ProgramRun run = RunCli({"--stdout", "-v", std::string("--format=") + format, folder / "a",
                                       folder / "missing", folder / "b"},
                                      ErrorsTo::Pipe, "", OutputTo::PipeWithoutReader);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tavrix-scan: cannot write to standard output: Broken pipe\n");
    }
    EXPECT_FALSE(folder.Exists("a/Result.skv"));
    EXPECT_FALSE(folder.Exists("b/Result.skv"));
}

}  // namespace
}  // namespace tavrix
