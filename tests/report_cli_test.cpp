// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Runs the built tavrix-report, and tavrix-scan's --format, on small folders
// and result files: what they print, what they write and how they exit.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "front_ends.h"
#include "json_read_back.h"
#include "log_text.h"
#include "program_run.h"
#include "scan/scan_run.h"
#include "statistics/result_file.h"
#include "tavrix/version.h"
#include "test_folder.h"

extern char** environ;

namespace tavrix {
namespace {

using test::ErrorsTo;
using test::OutputTo;
using test::EventLine;
using test::JsonRecord;
using test::ProgramRun;
using test::RunProgram;
using test::kOldResult;
using test::TestFolder;

ProgramRun Report(const std::vector<std::string>& args, const std::string& outPath = "") {
    return RunProgram(TAVRIX_REPORT_EXECUTABLE, args, ErrorsTo::Pipe, outPath);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    return names;
}

// What the window's scan counts for `folder`, as Result.skv bytes.
std::string ScanWithCore(const std::string& folder) {
    test::NullFrontEnd frontEnd(folder);
    TagTable table;
    std::string bytes;
    const ScanSummary summary = RunScan(frontEnd, folder, CountingStrategy::OneFileAfterTheOther(), {table});
    EXPECT_EQ(summary.outcome, ScanOutcome::Finished);
    bytes = FormatResult(table);
    return bytes;
}

// Two log files with every line end, 8-bit names, a name with ";" and "'",
// and an earlier Result.skv that must stay as it is.
void WriteLogs(const TestFolder& folder, const std::string& sub) {
    folder.MakeFolder(sub);
    folder.Write(sub + "/a.log", EventLine("Active", "t1") + test::Event("inactive", "t2") + "\r" +
                                     EventLine("ACKNOWLEDGED", "t1") + test::Event("Active", "caf\xe9") + "\n" +
                                     test::Event("active", "x;'y"));
    folder.Write(sub + "/B.LOG", EventLine("Active", "T2") + EventLine("active", "t1"));
    folder.Write(sub + "/Result.skv", kOldResult);
}

TEST(TavrixReport, AFolderIsScannedAsTheWindowScansItAndNothingIsWritten) {
    const TestFolder folder;
    WriteLogs(folder, "m1");
    const std::vector<std::string> before = Entries(folder.Path());
    // On one thread, on several, and on the processors available.
    for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{{"-j", "1"}, {"--jobs", "3"}, {}}) {
        SCOPED_TRACE(testing::PrintToString(jobs));
        std::vector<std::string> args = jobs;
        args.insert(args.end(), {"--format", "skv", folder / "m1"});
        const ProgramRun run = Report(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, ScanWithCore(folder / "m1"));
        EXPECT_EQ(run.out, "'T1;0;2;1\r\n'T2;1;1;0\r\n'CAF\xe9;0;1;0\r\n'X;'Y;0;1;0\r\n");
    }
    EXPECT_EQ(Entries(folder.Path()), before);
    EXPECT_EQ(folder.Read("m1/Result.skv"), kOldResult);
}

TEST(TavrixReport, SourcesAreMergedInArgumentOrderInEveryFormat) {
    const TestFolder folder;
    WriteLogs(folder, "m1");
    folder.Write("m2.skv", "'NEW;5;0;0\r\n'T2;0;3;0\r\n'X;'Y;0;0;7\r\n");
    folder.MakeFolder("empty");
    const std::vector<std::string> sources = {folder / "m2.skv", folder / "m1", folder / "empty/", folder / "m2.skv"};

    std::vector<std::string> args = {"--format", "skv"};
    args.insert(args.end(), sources.begin(), sources.end());
    const ProgramRun skv = Report(args);
    EXPECT_EQ(skv.status, 0) << skv.err;
    EXPECT_EQ(skv.out, "'NEW;10;0;0\r\n'T2;1;7;0\r\n'X;'Y;0;1;14\r\n'T1;0;2;1\r\n'CAF\xe9;0;1;0\r\n");

    args[1] = "csv";
    const ProgramRun csv = Report(args);
    EXPECT_EQ(csv.status, 0) << csv.err;
    // The 8-bit name as the Windows-1252 text it is, in UTF-8.
    EXPECT_EQ(csv.out, "tag,inactive,active,acknowledged\nNEW,10,0,0\nT2,1,7,0\nX;'Y,0,1,14\nT1,0,2,1\nCAF\xc3\xa9,0,1,0\n");

    args[1] = "json";
    const ProgramRun json = Report(args);
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(test::ReadJsonWithPython(json.out),
              (std::vector<JsonRecord>{
                  {{"tag", "NEW"}, {"inactive", "10"}, {"active", "0"}, {"acknowledged", "0"}},
                  {{"tag", "T2"}, {"inactive", "1"}, {"active", "7"}, {"acknowledged", "0"}},
                  {{"tag", "X;'Y"}, {"inactive", "0"}, {"active", "1"}, {"acknowledged", "14"}},
                  {{"tag", "T1"}, {"inactive", "0"}, {"active", "2"}, {"acknowledged", "1"}},
                  {{"tag", "CAF\xC3\xA9"}, {"tag_hex", "434146e9"}, {"inactive", "0"}, {"active", "1"},
                   {"acknowledged", "0"}},
              }));

    args[1] = "html";
    const ProgramRun html = Report(args);
    EXPECT_EQ(html.status, 0) << html.err;
    EXPECT_NE(html.out.find("<tr><th>Sources</th><td>4 (2 folders, 2 result files)</td></tr>"), std::string::npos);
    EXPECT_NE(html.out.find("<tr><th>Log files read</th><td>2</td></tr>"), std::string::npos);
    EXPECT_NE(html.out.find("<tr><th>ACTIVE events</th><td>11</td></tr>"), std::string::npos);
    EXPECT_NE(html.out.find("CAF<span class=\"x\">\\xE9</span>"), std::string::npos);
}

ProgramRun Scan(const std::vector<std::string>& args);

// --encoding in both programs: how the 8-bit name CAF\xC9 (and a folder of
// that name) is written as text, and the usage error of an unknown charset.
TEST(TavrixReportAndScan, EncodingDecodesNamesForTextOutputs) {
    const TestFolder folder;
    folder.MakeFolder("CAF\xC9");
    folder.Write("CAF\xC9/a.log", EventLine("Active", "caf\xc9"));
    const std::string logs = folder / "CAF\xC9";
    struct Case {
        std::string encoding, text;
    };
    for (const Case& c : {Case{"", "CAF\xC3\x89"}, Case{"auto", "CAF\xC3\x89"}, Case{"utf-8", "CAF\xEF\xBF\xBD"},
                          Case{"CP1251", "CAF\xD0\x99"}, Case{"ISO-8859-2", "CAF\xC3\x89"}}) {
        SCOPED_TRACE(c.encoding);
        std::vector<std::string> encoding;
        if (!c.encoding.empty()) encoding = {"--encoding", c.encoding};
        std::vector<std::string> args = {"--format", "csv"};
        args.insert(args.end(), encoding.begin(), encoding.end());
        args.push_back(logs);
        const ProgramRun csv = Report(args);
        EXPECT_EQ(csv.status, 0) << csv.err;
        EXPECT_EQ(csv.out, "tag,inactive,active,acknowledged\n" + c.text + ",0,1,0\n");

        args = {"-q", "--stdout", "--format", "json"};
        args.insert(args.end(), encoding.begin(), encoding.end());
        args.insert(args.end(), {logs, logs});
        const ProgramRun json = Scan(args);
        EXPECT_EQ(json.status, 0) << json.err;
        const std::vector<test::JsonRecord> records = test::ReadJsonWithPython(json.out);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].at("tag"), c.text);
        EXPECT_EQ(records[0].at("tag_hex"), "434146c9");
        EXPECT_EQ(records[0].at("folder"), folder.Path() + "/" + c.text + "/");

        // Result.skv and --format skv keep the bytes whatever the encoding.
        args = {"--format", "skv"};
        args.insert(args.end(), encoding.begin(), encoding.end());
        args.push_back(logs);
        EXPECT_EQ(Report(args).out, "'CAF\xC9;0;1;0\r\n");
    }
    for (const std::string& unknown : {"NO-SUCH-CHARSET", "utf-9", ""}) {
        const ProgramRun report = Report({"--encoding", unknown, "--format", "csv", logs});
        EXPECT_EQ(report.status, 2);
        EXPECT_EQ(report.out, "");
        EXPECT_EQ(report.err, "tavrix-report: unknown encoding '" + unknown +
                                  "': use auto, utf-8 or a charset that iconv knows (see iconv --list)\n"
                                  "Try 'tavrix-report --help' for more information.\n");
        const ProgramRun scan = Scan({"--stdout", "--format", "csv", "--encoding", unknown, logs});
        EXPECT_EQ(scan.status, 2);
        EXPECT_EQ(scan.out, "");
        EXPECT_EQ(scan.err.rfind("tavrix-scan: unknown encoding '" + unknown + "'", 0), 0u) << scan.err;
    }
}

TEST(TavrixReport, DashReadsAResultFromStandardInput) {
    const TestFolder folder;
    folder.Write("m1.skv", "'A;1;2;3\r\n'B;0;1;0\r\n");
    folder.Write("piped.skv", "'B;4;5;6\r\n'C;0;0;1\r\n");
    const std::string report = TAVRIX_REPORT_EXECUTABLE;
    // Through a pipe and from a file given as standard input, among other sources.
    for (const std::string& command : {"cat '" + folder / "piped.skv" + "' | '" + report + "' --format skv '" +
                                           folder / "m1.skv" + "' -",
                                       "'" + report + "' --format skv '" + folder / "m1.skv" + "' - < '" +
                                           folder / "piped.skv" + "'"}) {
        SCOPED_TRACE(command);
        const ProgramRun run = RunProgram("/bin/sh", {"-c", command});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "'A;1;2;3\r\n'B;4;6;6\r\n'C;0;0;1\r\n");
    }
    const ProgramRun bad = RunProgram("/bin/sh", {"-c", "printf \"'A;1;2\\r\\n\" | '" + report + "' -"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("tavrix-report: cannot read result file -: line 1 has fewer than three counts", 0), 0u)
        << bad.err;
}

struct FailureCase {
    const char* name;
    std::function<std::vector<std::string>(const TestFolder&)> make;  // the sources
    std::string message;  // with @ for the folder
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedSource : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedSource, NamesPathAndReasonAndWritesNothing) {
    const FailureCase& c = GetParam();
    const TestFolder folder;
    folder.Write("good.skv", "'A;1;2;3\r\n");
    folder.Write("old.html", "old page");
    std::vector<std::string> args = {"-o", folder / "old.html"};
    for (const std::string& source : c.make(folder)) args.push_back(source);
    const std::vector<std::string> before = Entries(folder.Path());

    std::string message = c.message;
    if (const std::size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, folder.Path());
    const ProgramRun toFile = Report(args);
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.err, "tavrix-report: " + message + "\n");
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(folder.Read("old.html"), "old page");
    EXPECT_EQ(Entries(folder.Path()), before);

    args.erase(args.begin(), args.begin() + 2);
    const ProgramRun toStdout = Report(args);
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.err, toFile.err);
    EXPECT_EQ(toStdout.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FailedSource,
    testing::Values(
        FailureCase{"MissingPath",
                    [](const TestFolder& f) { return std::vector<std::string>{f / "good.skv", f / "nope.skv"}; },
                    "cannot open source @/nope.skv: No such file or directory"},
        FailureCase{"PathThroughAFile",
                    [](const TestFolder& f) { return std::vector<std::string>{f / "good.skv/x.skv"}; },
                    "cannot open source @/good.skv/x.skv: Not a directory"},
        FailureCase{"Device",
                    [](const TestFolder&) { return std::vector<std::string>{"/dev/zero"}; },
                    "cannot read result file /dev/zero: it is neither a regular file nor a pipe"},
        FailureCase{"MissingFolder",
                    [](const TestFolder& f) { return std::vector<std::string>{f / "good.skv", f / "gone/"}; },
                    "cannot list folder @/gone/: No such file or directory"},  // a path ending in "/" names a folder
        FailureCase{"BadLine",
                    [](const TestFolder& f) {
                        f.Write("bad.skv", "'A;1;2;3\r\n'B;1;2\r\n");
                        return std::vector<std::string>{f / "good.skv", f / "bad.skv"};
                    },
                    "cannot read result file @/bad.skv: line 2 has fewer than three counts after the name\n"
                    "tavrix-report: a result file holds lines 'NAME;N;N;N ended by CR LF, as a scan writes them; to "
                    "make one from a sheet, save it as Text CSV with ';' as the field delimiter and no string "
                    "delimiter, then end its lines in CR LF: sed 's/;*$/\\r/' SAVED.csv > Result.skv"},
        FailureCase{"SumPastTheLimit",
                    [](const TestFolder& f) {
                        f.Write("big.skv", "'A;2147483647;0;0\r\n");
                        return std::vector<std::string>{f / "big.skv", f / "good.skv"};
                    },
                    "cannot add counts of @/good.skv: line 1: the number of INACTIVE events of the tag 'A' would "
                    "pass 2,147,483,647"},
        FailureCase{"FolderSumPastTheLimit",
                    [](const TestFolder& f) {
                        f.Write("big.skv", "'T;0;2147483647;0\r\n");
                        f.MakeFolder("logs");
                        f.Write("logs/a.log", EventLine("Active", "t"));
                        return std::vector<std::string>{f / "big.skv", f / "logs"};
                    },
                    "cannot add counts of @/logs/: the number of ACTIVE events of the tag 'T' would pass "
                    "2,147,483,647"},
        FailureCase{"LogThatCannotBeRead",
                    [](const TestFolder& f) {
                        f.MakeFolder("logs");
                        f.Write("logs/a.log", std::string(1, '\0'));
                        if (symlink("/proc/self/mem", (f / "logs/b.log").c_str()) != 0) {
                            throw std::runtime_error("cannot make the link logs/b.log");
                        }
                        return std::vector<std::string>{f / "logs"};
                    },
                    "cannot read log file @/logs/b.log: Input/output error"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(TavrixReport, UsageErrorsExitWithTwoAndWriteNothing) {
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    const std::string r = folder / "r.skv";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {},
             {"--format", "xml", r},
             {"--format", "", r},
             {"--top", "0", r},
             {"--top", "1001", r},
             {"--top", "ten", r},
             {"--top", "-5", r},
             {"-j", "0", r},
             {"--jobs", "many", r},
             {"--bogus", r},
             {""},
             {r, ""},
             {"-o", "", r},
             {"-o"},
             // "--output=" with an empty variable names no file, and never the source after it.
             {"--output=", r, r},
             {"--jobs=", r},
             {"--top=", r},
         }) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProgramRun run = Report(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("tavrix-report: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Try 'tavrix-report --help'"), std::string::npos) << run.err;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"r.skv"});
    EXPECT_EQ(folder.Read("r.skv"), "'A;1;2;3\r\n");
}

TEST(TavrixReport, HelpAndVersionGoToStandardOutput) {
    const ProgramRun version = Report({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tavrix-report " + std::string(kVersionText) +
                                    "\nCopyright 2026 The Tavrix Event Statistics authors\n"
                                    "License Apache-2.0: <https://www.apache.org/licenses/LICENSE-2.0>\n",
                                0),
              0u)
        << version.out;
    // --help-all is not offered, but a user used to it gets the same help.
    for (const char* asked : {"--help", "--help-all"}) {
        const ProgramRun help = Report({asked, "/nonexistent"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: tavrix-report [options] SOURCE...\n", 0), 0u) << help.out;
        for (const char* option : {"--format", "--top", "-o, --output", "--help", "--version", "SOURCE"}) {
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        }
        EXPECT_EQ(help.out.find("help-all"), std::string::npos) << help.out;
        std::size_t start = 0;
        for (std::size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
            EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
        }
    }
}

TEST(TavrixReport, OutputFileIsReplacedWholeOrNotAtAll) {
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    folder.Write("report.csv", std::string(10000, 'x'));
    const ProgramRun run = Report({folder / "r.skv", "--format=csv", "-o", folder / "report.csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Read("report.csv"), "tag,inactive,active,acknowledged\nA,1,2,3\n");
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{folder / "r.skv", folder / "report.csv"}));

    folder.MakeFolder("dir");
    const ProgramRun onFolder = Report({folder / "r.skv", "-o", folder / "dir"});
    EXPECT_EQ(onFolder.status, 1);
    EXPECT_EQ(onFolder.err, "tavrix-report: cannot write " + folder / "dir" + ": it is not a regular file\n");
    const ProgramRun missing = Report({folder / "r.skv", "--output", folder / "no/where.html"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("tavrix-report: cannot write " + folder / "no/where.html" + ": ", 0), 0u) << missing.err;
}

TEST(TavrixReport, StandardOutputThatCannotBeWrittenFails) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    const ProgramRun run = Report({folder / "r.skv"}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavrix-report: cannot write to standard output: No space left on device\n");
}

// The names of sources and of the output are bytes, whatever their
// encoding, and each reaches the file system as it was given.
TEST(TavrixReport, FileNamesAreTakenAsBytes) {
    const TestFolder folder;
    const std::string source = folder / "s\xff.skv";
    folder.Write("s\xff.skv", "'A;1;2;3\r\n");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-o", folder / "s\xfe.skv", source},
             {"--output=" + folder / "out\xff.skv", source},
             {"--output", folder / "caf\xc3\xa9.skv", source},
         }) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> withFormat = {"--format", "skv"};
        withFormat.insert(withFormat.end(), args.begin(), args.end());
        const ProgramRun run = Report(withFormat);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"caf\xc3\xa9.skv", "out\xff.skv", "s\xfe.skv", "s\xff.skv"}));
    for (const char* name : {"caf\xc3\xa9.skv", "out\xff.skv", "s\xfe.skv", "s\xff.skv"}) {
        EXPECT_EQ(folder.Read(name), "'A;1;2;3\r\n") << testing::PrintToString(std::string(name));
    }
}

// A closed standard output is told before any source is opened; with -o it
// is not needed.
TEST(TavrixReport, ClosedStandardOutputIsToldBeforeAnythingIsOpened) {
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {folder / "r.skv"},
             {folder / "missing.skv"},
             {"--format=csv", folder.Path()},
             {"--help"},
             {"--version"},
         }) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProgramRun run = RunProgram(TAVRIX_REPORT_EXECUTABLE, args, ErrorsTo::Pipe, "", OutputTo::Closed);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tavrix-report: cannot write to standard output: Bad file descriptor\n");
    }
    const ProgramRun toFile =
        RunProgram(TAVRIX_REPORT_EXECUTABLE, {"--format=skv", "-o", folder / "out.skv", folder / "r.skv"},
                   ErrorsTo::Pipe, "", OutputTo::Closed);
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(folder.Read("out.skv"), "'A;1;2;3\r\n");
}

// ---------------------------------------------------------------------------
// tavrix-scan --stdout --format.

ProgramRun Scan(const std::vector<std::string>& args) { return RunProgram(TAVRIX_SCAN_EXECUTABLE, args); }

TEST(TavrixScanFormat, SeveralFoldersCarryTheirFolderInCsvAndJson) {
    const TestFolder folder;
    WriteLogs(folder, "m1");
    folder.MakeFolder("m,2");
    folder.Write("m,2/x.log", EventLine("active", "=cmd"));
    const std::string m1 = folder / "m1/";
    const std::string m2 = folder / "m,2/";

    const ProgramRun one = Scan({"-q", "--stdout", "--format", "csv", m1});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "tag,inactive,active,acknowledged\nT1,0,2,1\nT2,1,1,0\nCAF\xc3\xa9,0,1,0\nX;'Y,0,1,0\n");

    const ProgramRun both = Scan({"-q", "--stdout", "--format=csv", m1, folder / "missing", m2});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.out, "folder,tag,inactive,active,acknowledged\n" + m1 + ",T1,0,2,1\n" + m1 + ",T2,1,1,0\n" + m1 +
                            ",CAF\xc3\xa9,0,1,0\n" + m1 + ",X;'Y,0,1,0\n\"" + m2 + "\",'=CMD,0,1,0\n");

    const ProgramRun json = Scan({"-q", "--stdout", "--format", "json", m1, folder / "missing", m2});
    EXPECT_EQ(json.status, 1);
    const std::vector<JsonRecord> records = test::ReadJsonWithPython(json.out);
    ASSERT_EQ(records.size(), 5u) << json.out;
    EXPECT_EQ(records[0],
              (JsonRecord{{"folder", m1}, {"tag", "T1"}, {"inactive", "0"}, {"active", "2"}, {"acknowledged", "1"}}));
    EXPECT_EQ(records[4],
              (JsonRecord{{"folder", m2}, {"tag", "=CMD"}, {"inactive", "0"}, {"active", "1"}, {"acknowledged", "0"}}));

    const ProgramRun none = Scan({"-q", "--stdout", "--format", "json", folder / "missing"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "[]\n");

    const ProgramRun skv = Scan({"-q", "--stdout", "--format", "skv", m1, m2});
    EXPECT_EQ(skv.out, ScanWithCore(m1) + ScanWithCore(m2));
    EXPECT_FALSE(folder.Exists("m,2/Result.skv"));
}

TEST(TavrixScanFormat, FormatIsOnlyForStandardOutput) {
    const TestFolder folder;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--format", "csv", folder.Path()}, {"--stdout", "--format", "html", folder.Path()},
             {"--stdout", "--format", "xml", folder.Path()}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProgramRun run = Scan(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(folder.Exists("Result.skv"));
    }
}

}  // namespace
}  // namespace tavrix
