// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Runs the built tavrix-report, and tavrix-scan's --format, on small folders
// and result files: what they print, what they write and how they exit.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "front_ends.h"
#include "child_process.h"
#include "json_paths.h"
#include "json_read_back.h"
#include "line/event_kind.h"
#include "log_text.h"
#include "mounts.h"
#include "program_run.h"
#include "scan/scan_run.h"
#include "formats/result_file.h"
#include "line/event_time.h"
#include "tavrix/version.h"
#include "test_folder.h"

// Runs the report program, and the scan program for its text formats, as child processes on small
// files in a temporary folder, then compares exit status, standard output, standard error and what
// is left on disk. Report and Scan start the built programs and hand back a ProgramRun; ReportInto
// spawns the report by hand where a test must supply the descriptor behind standard output.
// Expected bytes are spelled out in the tests or come from ScanWithCore, which runs the library's
// scan in this process. Several tests share the fixture of WriteLogs and rely on its exact counts,
// so a change there moves numbers in many places. The statuses expected are 0 for success, 1 for a
// source or output that fails, 2 for wrong usage and 3 for an empty range under --strict-range.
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

// Standard error is captured apart from standard output, so a test can demand that one is empty
// while it compares the other byte for byte. With an empty outPath the output comes back in
// ProgramRun::out; a path sends it to that file or device instead, as the tests with /dev/null and
// /dev/full need.
ProgramRun Report(const std::vector<std::string>& args, const std::string& outPath = "") {
    return RunProgram(TAVRIX_REPORT_EXECUTABLE, args, ErrorsTo::Pipe, outPath);
}

// Lists full paths at every depth below the folder, without the folder itself. Comparing two such
// lists shows files that were added or removed, leftover temporary files among them, but not
// changed contents, so tests read the contents separately.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) names.push_back(entry.path());
    // A directory iterator gives its entries in no defined order, so without the sort two listings
    // of the same folder could differ.
    std::sort(names.begin(), names.end());
    return names;
}

// What the window's scan counts for `folder`, as Result.skv bytes.
std::string ScanWithCore(const std::string& folder) {
    test::NullFrontEnd frontEnd(folder);
    TagTable table;
    std::string bytes;
    // The scan must leave its counts in the table itself, because that same table is formatted
    // afterwards. Reading one file after the other fixes the order in which tags are first met,
    // and so the order of the lines in the expected bytes.
    const ScanSummary summary = RunScan(frontEnd, folder, CountingStrategy::OneFileAfterTheOther(), {table});
    // EXPECT records a scan that did not finish and goes on, since an ASSERT cannot be used in a
    // function that returns a value. The bytes are then still returned, and the caller's
    // comparison may fail as well.
    EXPECT_EQ(summary.outcome, ScanOutcome::Finished);
    bytes = FormatResult(table);
    return bytes;
}

// Two log files with every line end, 8-bit names, a name with ";" and "'",
// and an earlier Result.skv that must stay as it is.
void WriteLogs(const TestFolder& folder, const std::string& sub) {
    folder.MakeFolder(sub);
    // In order: T1 active, T2 inactive, T1 acknowledged, CAF\xe9 active, X;'Y active. Names are
    // counted in upper case, but only ASCII letters change, so \xe9 stays as it is. The last event
    // has no line end at all and must count too.
    folder.Write(sub + "/a.log", EventLine("Active", "t1") + test::Event("inactive", "t2") + "\r" +
                                     EventLine("ACKNOWLEDGED", "t1") + test::Event("Active", "caf\xe9") + "\n" +
                                     test::Event("active", "x;'y"));
    // The extension is in upper case and the file must still be read as a log. It adds one ACTIVE
    // each to T2 and T1, which brings the folder to seven events, five of them ACTIVE; the kpi
    // test depends on both numbers.
    folder.Write(sub + "/B.LOG", EventLine("Active", "T2") + EventLine("active", "t1"));
    folder.Write(sub + "/Result.skv", kOldResult);
}

TEST(TavrixReport, AFolderIsScannedAsTheWindowScansItAndNothingIsWritten) {
    const TestFolder folder;
    WriteLogs(folder, "m1");
    // Taken after the logs are written and before the first run, so that the comparison at the end
    // covers all three runs at once.
    const std::vector<std::string> before = Entries(folder.Path());
    // On one thread, on several, and on the processors available.
    for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{{"-j", "1"}, {"--jobs", "3"}, {}}) {
        SCOPED_TRACE(testing::PrintToString(jobs));
        std::vector<std::string> args = jobs;
        args.insert(args.end(), {"--format", "skv", folder / "m1"});
        const ProgramRun run = Report(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The output is checked twice: against the library's own scan, and below against literal
        // bytes. The first shows that program and library agree whatever the number of jobs; the
        // second would catch both being wrong in the same way.
        EXPECT_EQ(run.out, ScanWithCore(folder / "m1"));
        // The counts are inactive, active, acknowledged. T1 is active in a.log and again in B.LOG
        // and acknowledged once, hence 0;2;1. Lines follow the order in which tags were first met,
        // and the ";" inside X;'Y is written without any escape.
        EXPECT_EQ(run.out, "'T1;0;2;1\r\n'T2;1;1;0\r\n'CAF\xe9;0;1;0\r\n'X;'Y;0;1;0\r\n");
    }
    EXPECT_EQ(Entries(folder.Path()), before);
    EXPECT_EQ(folder.Read("m1/Result.skv"), kOldResult);
}

// The kpi format: the times of the folders' events, the counts of every source.
TEST(TavrixReport, KpiTakesTheTimesOfFoldersAndTheCountsOfResultFiles) {
    const TestFolder folder;
    WriteLogs(folder, "m1");
    folder.Write("m2.skv", "'NEW;5;0;0\r\n'T2;0;3;0\r\n'X;'Y;0;0;7\r\n");
    // The result file is named twice, before and after the folder, so its counts are added twice
    // and its tags open the merged table. Two jobs are used, so the order checked below must hold
    // with more than one thread as well.
    const ProgramRun run = Report({"--format", "kpi", "-j", "2", folder / "m2.skv", folder / "m1", folder / "m2.skv"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The map is not const because operator[] is used on it. A path missing from the JSON then
    // yields an empty string, which fails the comparison with a readable message instead of
    // throwing.
    std::map<std::string, std::string> kpi = test::ReadJsonPathsWithPython(run.out);
    EXPECT_EQ(kpi["events.timed"], "7");
    EXPECT_EQ(kpi["alarms"], "5");  // of the folder; the result files' 6 have no time
    // The merged table holds five tags, NEW, T2, X;'Y, T1 and CAF\xe9. The ten busiest are
    // therefore all of them, and their share is the whole.
    EXPECT_EQ(kpi["top10_share_percent"], "100.0");
    EXPECT_EQ(kpi["period.start"], "2026-12-18T10:00:00");
    // All seven events carry the same time, so they fall into a single interval. An interval is
    // ten minutes long: the one-hour range in a later test gives six.
    EXPECT_EQ(kpi["period.intervals"], "1");
    // Every event at one time keeps the order read; the standing alarms are
    // in the order of the merged table, which the result file began.
    EXPECT_EQ(kpi["standing"], "4");
    EXPECT_EQ(kpi["standing[0].tag"], "T2");
    EXPECT_EQ(kpi["standing[1].tag"], "X;'Y");
    EXPECT_EQ(kpi["standing[2].tag"], "T1");
    // The name's last byte is not valid UTF-8, so the exact bytes are given in hexadecimal: 43 41
    // 46 for CAF, then e9.
    EXPECT_EQ(kpi["standing[3].tag_hex"], "434146e9");
    // Of the five activations, only the first of T1 is followed by an acknowledgement, and at the
    // same time, hence a median of 0.0 seconds. T1 is activated again in B.LOG, so it stands
    // unacknowledged with the other three tags: four in all.
    EXPECT_EQ(kpi["acknowledgement.acknowledged"], "1");
    EXPECT_EQ(kpi["acknowledgement.unacknowledged"], "4");
    EXPECT_EQ(kpi["acknowledgement.median_seconds"], "0.0");

    // Result files carry counts without times. The figures built on time must then be zero or
    // null, while the share, which comes from the counts, is still worked out, and the run
    // succeeds.
    const ProgramRun onlyCounts = Report({"--format", "kpi", folder / "m2.skv"});
    EXPECT_EQ(onlyCounts.status, 0) << onlyCounts.err;
    std::map<std::string, std::string> counts = test::ReadJsonPathsWithPython(onlyCounts.out);
    EXPECT_EQ(counts["events.timed"], "0");
    EXPECT_EQ(counts["period"], "null");
    EXPECT_EQ(counts["top10_share_percent"], "100.0");
}

TEST(TavrixReport, SourcesAreMergedInArgumentOrderInEveryFormat) {
    const TestFolder folder;
    WriteLogs(folder, "m1");
    folder.Write("m2.skv", "'NEW;5;0;0\r\n'T2;0;3;0\r\n'X;'Y;0;0;7\r\n");
    folder.MakeFolder("empty");
    // The order of this list decides the order of the merged tags. The same result file stands
    // first and last to show that a repeated source is added again, and the empty folder, given
    // with a trailing slash, must add nothing and cause no error.
    const std::vector<std::string> sources = {folder / "m2.skv", folder / "m1", folder / "empty/", folder / "m2.skv"};

    // The format is kept at index 1, so the tests below switch format by overwriting args[1] and
    // leave the sources alone.
    std::vector<std::string> args = {"--format", "skv"};
    args.insert(args.end(), sources.begin(), sources.end());
    const ProgramRun skv = Report(args);
    EXPECT_EQ(skv.status, 0) << skv.err;
    // T2 is 0;3;0 from the file, 1;1;0 from the folder and 0;3;0 from the file again, together
    // 1;7;0. X;'Y has 7 acknowledged twice and one active from the folder, together 0;1;14. T1 and
    // CAF\xe9 come last because the folder is the first source to name them.
    EXPECT_EQ(skv.out, "'NEW;10;0;0\r\n'T2;1;7;0\r\n'X;'Y;0;1;14\r\n'T1;0;2;1\r\n'CAF\xe9;0;1;0\r\n");

    args[1] = "csv";
    const ProgramRun csv = Report(args);
    EXPECT_EQ(csv.status, 0) << csv.err;
    // The 8-bit name as the Windows-1252 text it is, in UTF-8.
    EXPECT_EQ(csv.out, "tag,inactive,active,acknowledged\nNEW,10,0,0\nT2,1,7,0\nX;'Y,0,1,14\nT1,0,2,1\nCAF\xc3\xa9,0,1,0\n");

    args[1] = "json";
    const ProgramRun json = Report(args);
    EXPECT_EQ(json.status, 0) << json.err;
    // Python parses the output, so this also proves that it is valid JSON. Numbers are compared as
    // text. Only the name whose text differs from its bytes carries a tag_hex.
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
    // Counts arguments, not distinct paths: the result file given twice is two sources, and the
    // empty folder is one although it holds no log. The two log files in the next check are a.log
    // and B.LOG of m1.
    EXPECT_NE(html.out.find("<tr><th scope=\"row\">Sources</th><td>4 (2 folders, 2 result files)</td></tr>"), std::string::npos);
    EXPECT_NE(html.out.find("<tr><th scope=\"row\">Log files read</th><td>2</td></tr>"), std::string::npos);
    // The sum of the ACTIVE column of the merged table: 0 + 7 + 1 + 2 + 1 = 11.
    EXPECT_NE(html.out.find("<tr><th scope=\"row\">ACTIVE events</th><td>11</td></tr>"), std::string::npos);
    // The page reads an 8-bit name as Windows-1252 by default; utf-8 marks its byte.
    EXPECT_NE(html.out.find("CAF\xC3\xA9"), std::string::npos);
    // The span marks a byte that could not be read as text. Under the default decoding it must be
    // absent, and under strict utf-8 below it must appear.
    EXPECT_EQ(html.out.find("CAF<span class=\"x\">"), std::string::npos);
    // Inserting in front moves the format from index 1 to index 3, so args[1] can no longer be
    // used to change it after this line.
    args.insert(args.begin(), {"--encoding", "utf-8"});
    const ProgramRun strict = Report(args);
    EXPECT_EQ(strict.status, 0) << strict.err;
    EXPECT_NE(strict.out.find("CAF<span class=\"x\">\\xE9</span>"), std::string::npos);
}

// Declared ahead of its definition because the tests of both programs that follow already call it.
ProgramRun Scan(const std::vector<std::string>& args);

// --encoding in both programs: how the 8-bit name CAF\xC9 (and a folder of
// that name) is written as text, and the usage error of an unknown charset.
TEST(TavrixReportAndScan, EncodingDecodesNamesForTextOutputs) {
    const TestFolder folder;
    folder.MakeFolder("CAF\xC9");
    folder.Write("CAF\xC9/a.log", EventLine("Active", "caf\xc9"));
    const std::string logs = folder / "CAF\xC9";
    // An empty encoding means that the option is left out altogether. That differs from passing an
    // empty value, which is refused as an unknown encoding further down.
    struct Case {
        std::string encoding, text;
    };
    // The byte C9 is É in Windows-1252 and ISO-8859-2 (UTF-8 C3 89) and Й in CP1251 (D0 99). Alone
    // it is no valid UTF-8, so strict utf-8 writes the replacement character, EF BF BD. No option
    // and auto must give the same text.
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
        // The folder is given twice because the scan adds a folder field only when it gets more
        // than one folder. This yields two records, and the folder's own name can be checked for
        // decoding too.
        args.insert(args.end(), {logs, logs});
        const ProgramRun json = Scan(args);
        EXPECT_EQ(json.status, 0) << json.err;
        const std::vector<test::JsonRecord> records = test::ReadJsonWithPython(json.out);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].at("tag"), c.text);
        // The bytes are given whatever the encoding, and in the form in which the tag is counted:
        // caf is raised to CAF, while c9, no ASCII letter, is untouched.
        EXPECT_EQ(records[0].at("tag_hex"), "434146c9");
        // The folder is decoded with the same charset as the tag and ends in a slash, although the
        // argument had none.
        EXPECT_EQ(records[0].at("folder"), folder.Path() + "/" + c.text + "/");

        // Result.skv and --format skv keep the bytes whatever the encoding.
        args = {"--format", "skv"};
        args.insert(args.end(), encoding.begin(), encoding.end());
        args.push_back(logs);
        EXPECT_EQ(Report(args).out, "'CAF\xC9;0;1;0\r\n");
    }
    // The empty string is in the list to show that an empty value is an error and does not
    // silently mean auto.
    for (const std::string unknown : {"NO-SUCH-CHARSET", "utf-9", ""}) {
        const ProgramRun report = Report({"--encoding", unknown, "--format", "csv", logs});
        EXPECT_EQ(report.status, 2);
        EXPECT_EQ(report.out, "");
        // The report's message is compared in full, the quoted value and the hint about --help
        // included. For the scan below only the beginning is compared.
        EXPECT_EQ(report.err, "tavrix-report: unknown encoding '" + unknown +
                                  "': use auto, utf-8 or a charset that iconv knows (see iconv --list)\n"
                                  "Try 'tavrix-report --help' for more information.\n");
        const ProgramRun scan = Scan({"--stdout", "--format", "csv", "--encoding", unknown, logs});
        EXPECT_EQ(scan.status, 2);
        EXPECT_EQ(scan.out, "");
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // text begins with this string. The same idiom is used for prefixes throughout these
        // tests.
        EXPECT_EQ(scan.err.rfind("tavrix-scan: unknown encoding '" + unknown + "'", 0), 0u) << scan.err;
    }
}

// A name without "tag_hex" is exactly its "tag": so "tag_hex" follows every
// name whose text is not its own bytes, a valid UTF-8 name read through a
// charset too (CAFÉ in UTF-8 read as CP1252 is "CAFÃ‰"), in the json of both
// programs and in the kpi, read back by Python.
TEST(TavrixReportAndScan, TagHexFollowsEveryNameWhoseTextIsNotItsBytes) {
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "CAF\xC3\x89") + EventLine("Active", "plain"));
    struct Case {
        std::string encoding, text;
        bool hex;
    };
    // The bytes C3 89 are one É in UTF-8. Read as CP1252 they are two characters, Ã and ‰ (C3 83,
    // E2 80 B0); read as ISO-8859-1 the second is the control character U+0089 (C2 89). Only those
    // two readings change the text, so only they expect the hexadecimal form.
    for (const Case& c : {Case{"auto", "CAF\xC3\x89", false}, Case{"utf-8", "CAF\xC3\x89", false},
                          Case{"CP1252", "CAF\xC3\x83\xE2\x80\xB0", true}, Case{"ISO-8859-1", "CAF\xC3\x83\xC2\x89", true}}) {
        SCOPED_TRACE(c.encoding);
        // The prefix lets one check serve both shapes: it is empty for a record of the json output
        // and "standing[0]." for a path in the kpi. The map is taken by value because operator[]
        // may insert into it.
        const auto expect = [&](std::map<std::string, std::string> object, const std::string& at) {
            EXPECT_EQ(object[at + "tag"], c.text);
            // Presence is checked as well as value: a tag_hex on a name that is exactly its text
            // would break the rule just as a missing one would.
            EXPECT_EQ(object.count(at + "tag_hex"), c.hex ? 1u : 0u);
            if (c.hex) {
                EXPECT_EQ(object[at + "tag_hex"], "434146c389");
            }
        };
        const ProgramRun scan = Scan({"-q", "--stdout", "--format", "json", "--encoding", c.encoding, folder.Path()});
        EXPECT_EQ(scan.status, 0) << scan.err;
        const std::vector<test::JsonRecord> fromScan = test::ReadJsonWithPython(scan.out);
        // An ASSERT rather than an EXPECT, because the next lines index into the vector and must
        // not run on a shorter one.
        ASSERT_EQ(fromScan.size(), 2u);
        expect(fromScan[0], "");
        EXPECT_EQ(fromScan[1].count("tag_hex"), 0u);  // ASCII is its own text in each of them

        const ProgramRun json = Report({"--format", "json", "--encoding", c.encoding, folder.Path()});
        EXPECT_EQ(json.status, 0) << json.err;
        const std::vector<test::JsonRecord> fromReport = test::ReadJsonWithPython(json.out);
        ASSERT_EQ(fromReport.size(), 2u);
        expect(fromReport[0], "");

        const ProgramRun kpi = Report({"--format", "kpi", "--encoding", c.encoding, folder.Path()});
        EXPECT_EQ(kpi.status, 0) << kpi.err;
        const std::map<std::string, std::string> paths = test::ReadJsonPathsWithPython(kpi.out);
        // Both tags stand, and CAF\xC3\x89 is the first event read, so it is the first standing
        // alarm. The check stops the test on a mismatch and prints the whole kpi text.
        ASSERT_EQ(paths.at("standing[0].tag"), c.text) << kpi.out;
        expect(paths, "standing[0].");
    }
}

// Whatever a scan writes, the report reads: a scan bounds a tag by its
// memory alone, so tags of 2,000,000 bytes and of 5 MiB (past what the line
// reader keeps between lines), holding ";", digits, NUL and 8-bit bytes,
// make a Result.skv that the report merges, station with station.
TEST(TavrixReportAndScan, ResultWithLongTagsIsReadBack) {
    const TestFolder folder;
    std::string tags[2];
    for (std::size_t i = 0; i < 2; ++i) {
        // The first tag is 2,000,000 bytes and the second 5 << 20 = 5,242,880 bytes.
        const std::size_t length = i == 0 ? 2000000 : std::size_t{5} << 20;
        std::string& tag = tags[i];
        // The pieces hold what a reader of NAME;N;N;N could trip over: separators, text that looks
        // like three counts, a NUL that would end a C string, an 8-bit byte and the quote that
        // opens a name. The counts of a line can therefore be found only from its end.
        const std::string pieces[] = {"ab", ";", "1;2;3", std::string(1, '\0'), "\xe4", "'", "x"};
        for (std::size_t n = 0; tag.size() < length - 1; ++n) tag += pieces[n % std::size(pieces)];
        // The loop may run past the wanted size by part of a piece, so the tag is cut to one byte
        // less than its length. The q that follows restores the exact length and fixes the last
        // byte, whichever piece was cut.
        tag.resize(length - 1);
        tag += 'q';
    }
    folder.MakeFolder("station");
    folder.Write("station/a.log", EventLine("Active", tags[0]) + EventLine("Acknowledged", "short") +
                                      EventLine("Inactive", tags[1]) + EventLine("Active", tags[0]));
    // Run without --stdout, so the scan writes Result.skv into the folder, and the report then
    // reads the very bytes that the scan wrote.
    const ProgramRun scan = RunProgram(TAVRIX_SCAN_EXECUTABLE, {folder / "station"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    const std::string result = folder.Read("station/Result.skv");
    std::string upper[2] = {tags[0], tags[1]};
    // The expected names are raised with the library's own UpperAscii, which leaves \xe4, the
    // digits and the NUL alone. Without this the comparison would fail on the ASCII letters.
    for (std::string& tag : upper) {
        for (char& c : tag) c = UpperAscii(c);
    }
    // The first tag is active in two lines, so its counts are 0;2;0. This also shows that two
    // names of this size are recognised as the same tag.
    ASSERT_EQ(result, "'" + upper[0] + ";0;2;0\r\n'SHORT;0;0;1\r\n'" + upper[1] + ";1;0;0\r\n");

    const ProgramRun one = Report({"--format", "skv", folder / "station/Result.skv"});
    EXPECT_EQ(one.status, 0) << one.err;
    // A comparison inside EXPECT_TRUE prints only the size on failure, where EXPECT_EQ would print
    // megabytes of both texts.
    EXPECT_TRUE(one.out == result) << one.out.size() << " bytes";
    // Reading the file twice doubles each count, which proves that the long names are matched
    // across sources and not just copied through.
    const ProgramRun two = Report({"--format", "skv", folder / "station/Result.skv", folder / "station/Result.skv"});
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(two.out == "'" + upper[0] + ";0;4;0\r\n'SHORT;0;0;2\r\n'" + upper[1] + ";2;0;0\r\n")
        << two.out.size() << " bytes";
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
        // B is in both sources: 0;1;0 and 4;5;6 give 4;6;6, at the place where m1.skv first named
        // it. C is new and comes last.
        EXPECT_EQ(run.out, "'A;1;2;3\r\n'B;4;6;6\r\n'C;0;0;1\r\n");
    }
    // A closed standard input is told as such, whatever stands in for it.
    const ProgramRun closed = RunProgram("/bin/sh", {"-c", "'" + report + "' --format skv - <&-"});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "tavrix-report: cannot read result file -: standard input is closed\n");
    // The shell's printf turns \r\n into the real line end, so what is wrong with the line is only
    // its two counts instead of three.
    const ProgramRun bad = RunProgram("/bin/sh", {"-c", "printf \"'A;1;2\\r\\n\" | '" + report + "' -"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("tavrix-report: cannot read result file -: line 1 has fewer than three counts", 0), 0u)
        << bad.err;
}

// The page's head: when it was made, and the period of its logs: that of the
// timed events, or the dates of the sources' files where no event has a time.
TEST(TavrixReport, ThePageTellsWhenItWasMadeAndTheLogPeriod) {
    const TestFolder folder;
    WriteLogs(folder, "m1");  // every event at test::kStamp
    folder.Write("r.skv", "'R;1;1;1\r\n");
    folder.Write("r2.skv", "'S;1;1;1\r\n");
    // Sets access and modification time of a file to the given second. An ASSERT inside a lambda
    // leaves only the lambda, so a failure here is recorded but the test goes on.
    const auto touch = [&](const std::string& name, std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0) << name;
    };
    touch("r.skv", 1797590000);   // 2026-12-18 10:33:20 UTC
    touch("r2.skv", 1796774400);  // 2026-12-09 00:00
    const char* zone = std::getenv("TZ");
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    // An unset variable is told from an empty one by the null pointer, so that it can be unset
    // again afterwards.
    const std::string oldZone = zone ? zone : "";
    // The child processes inherit the environment, so this makes the page write its times with
    // +0000 on a machine in any zone. It is put back straight after the two runs, before any
    // check.
    setenv("TZ", "UTC", 1);
    // The page tells a time that the test cannot know beforehand. The clock is read before and
    // after the runs, and the page may carry the minute of either reading.
    const std::time_t before = std::time(nullptr);
    const ProgramRun run = Report({folder / "m1", folder / "r.skv"});
    const ProgramRun files = Report({folder / "r.skv", folder / "r2.skv"});
    const std::time_t after = std::time(nullptr);
    if (zone) {
        setenv("TZ", oldZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    EXPECT_EQ(run.status, 0) << run.err;
    // The result file of 10:33:20 is a source too, but the log has timed events, so its file date
    // plays no part: both ends are the one time that the events carry.
    EXPECT_NE(run.out.find("<span class=\"from\">" + test::kStamp + "</span> to <span class=\"to\">" + test::kStamp +
                           "</span> (the first and the last timed event)"),
              std::string::npos)
        << run.out.substr(0, 4000);
    EXPECT_EQ(files.status, 0) << files.err;
    // The earlier date belongs to the second argument, so the range must be the smallest and the
    // largest of the file dates, not the first and the last source. Seconds are dropped: 10:33:20
    // becomes 10:33.
    EXPECT_NE(files.out.find("<span class=\"from\">2026-12-09 00:00 +0000</span> to <span class=\"to\">2026-12-18 10:33 "
                             "+0000</span> <span class=\"basis\">(file dates"),
              std::string::npos)
        << files.out.substr(0, 4000);
    // Writes a time to the minute in UTC, the form the page uses while TZ is UTC.
    const auto minute = [](std::time_t t) {
        char text[32];
        std::tm utc{};
        gmtime_r(&t, &utc);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M +0000", &utc);
        return std::string(text);
    };
    // A run that crosses a full minute may show either one, so a match with one of the two is
    // enough.
    const bool madeNow = run.out.find("<strong>Made:</strong> " + minute(before) + " by tavrix-report") != std::string::npos ||
                         run.out.find("<strong>Made:</strong> " + minute(after) + " by tavrix-report") != std::string::npos;
    EXPECT_TRUE(madeNow) << run.out.substr(0, 2000);
    // By default the sources' names are the title; --title, as bytes, replaces them.
    const std::string names = folder / "m1/" + ", " + folder / "r.skv";
    EXPECT_NE(run.out.find("<title>" + names + " \u2013 Alarm load report</title>"), std::string::npos);
    EXPECT_NE(run.out.find("<h1 id=\"title\">" + names + "</h1>"), std::string::npos);
    const ProgramRun titled = Report({"--title", "Plant 4 <North> \xFF", folder / "r.skv"});
    EXPECT_EQ(titled.status, 0) << titled.err;
    // A title element cannot hold markup, so there the byte FF is the plain text \xFF, while the
    // heading below wraps it in a span. The angle brackets are escaped in both.
    EXPECT_NE(titled.out.find("<title>Plant 4 &lt;North&gt; \\xFF \u2013 Alarm load report</title>"), std::string::npos);
    EXPECT_NE(titled.out.find("<h1 id=\"title\">Plant 4 &lt;North&gt; <span class=\"x\">\\xFF</span></h1>"),
              std::string::npos);
}

// One source, or set of sources, that must make the report fail. The parameters are built before a
// test has its folder, so the sources come from a function that gets the folder later, and the
// message carries a placeholder for its path.
struct FailureCase {
    const char* name;
    std::function<std::vector<std::string>(const TestFolder&)> make;  // the sources
    std::string message;  // with @ for the folder
};

// GoogleTest finds this by the type's namespace and uses it to print a parameter. The name alone
// is printed, since the function object inside has no useful text.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedSource : public testing::TestWithParam<FailureCase> {};

// Runs the same failing sources twice, once with -o onto an existing page and once to standard
// output. Both must give the same message and status 1, and neither may leave a trace of a report,
// even when a good source comes before the bad one.
TEST_P(FailedSource, NamesPathAndReasonAndWritesNothing) {
    const FailureCase& c = GetParam();
    const TestFolder folder;
    folder.Write("good.skv", "'A;1;2;3\r\n");
    folder.Write("old.html", "old page");
    std::vector<std::string> args = {"-o", folder / "old.html"};
    for (const std::string& source : c.make(folder)) args.push_back(source);
    // The listing is taken after make has run, because make itself writes files into the folder.
    const std::vector<std::string> before = Entries(folder.Path());

    std::string message = c.message;
    // Only the first @ is replaced, so a message may name the folder once.
    if (const std::size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, folder.Path());
    const ProgramRun toFile = Report(args);
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.err, "tavrix-report: " + message + "\n");
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(folder.Read("old.html"), "old page");
    // An output begun beside the old page and abandoned would show up here as an extra entry.
    EXPECT_EQ(Entries(folder.Path()), before);

    // Drops -o and its path, which are the first two elements, and leaves the sources alone.
    args.erase(args.begin(), args.begin() + 2);
    const ProgramRun toStdout = Report(args);
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.err, toFile.err);
    // Nothing at all may reach standard output: it cannot be taken back, so the sources have to be
    // read in full before the first byte of the report is written.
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
                        // The first line is good, so the message must count lines and name the
                        // second.
                        f.Write("bad.skv", "'A;1;2;3\r\n'B;1;2\r\n");
                        return std::vector<std::string>{f / "good.skv", f / "bad.skv"};
                    },
                    "cannot read result file @/bad.skv: line 2 has fewer than three counts after the name\n"
                    "tavrix-report: a result file holds lines 'NAME;N;N;N ended by CR LF, as a scan writes them; to "
                    "make one from a sheet, save it as Text CSV with ';' as the field delimiter and no string "
                    "delimiter, then end its lines in CR LF: sed 's/;*$/\\r/' SAVED.csv > Result.skv"},
        FailureCase{"SumPastTheLimit",
                    [](const TestFolder& f) {
                        // 2,147,483,647 is the largest count allowed, and good.skv adds one more
                        // INACTIVE of A. The large file comes first, so the error names the source
                        // that would pass the limit, not the one holding the large count.
                        f.Write("big.skv", "'A;2147483647;0;0\r\n");
                        return std::vector<std::string>{f / "big.skv", f / "good.skv"};
                    },
                    "cannot add counts of @/good.skv: line 1: the number of INACTIVE events of the tag 'A' would "
                    "pass 2,147,483,647"},
        FailureCase{"FolderSumPastTheLimit",
                    [](const TestFolder& f) {
                        f.Write("big.skv", "'T;0;2147483647;0\r\n");
                        f.MakeFolder("logs");
                        // The same limit reached by counting events: the log's tag t is counted as
                        // T, and its single ACTIVE is one too many. A folder has no line to name,
                        // so the message gives just the folder and the tag.
                        f.Write("logs/a.log", EventLine("Active", "t"));
                        return std::vector<std::string>{f / "big.skv", f / "logs"};
                    },
                    "cannot add counts of @/logs/: the number of ACTIVE events of the tag 'T' would pass "
                    "2,147,483,647"},
        FailureCase{"LogThatCannotBeRead",
                    [](const TestFolder& f) {
                        f.MakeFolder("logs");
                        f.Write("logs/a.log", std::string(1, '\0'));
                        // The file behind this link opens, but reading it from the start fails
                        // with an input/output error, because the first addresses of a process are
                        // not mapped. That gives a read error that does not depend on permissions,
                        // and so holds for root too.
                        if (symlink("/proc/self/mem", (f / "logs/b.log").c_str()) != 0) {
                            // The function returns a value, so an ASSERT cannot be used here.
                            // GoogleTest reports the exception as a failure of the test.
                            throw std::runtime_error("cannot make the link logs/b.log");
                        }
                        return std::vector<std::string>{f / "logs"};
                    },
                    "cannot read log file @/logs/b.log: Input/output error"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The alarm-rate options: a bad value names its option and why, before any
// source is read; a range keeps the events in it alone, in every format.
TEST(TavrixReport, AlarmOptionsAreCheckedAndTheRangeCountsInEveryFormat) {
    const TestFolder folder;
    folder.MakeFolder("logs");
    // The time that counts is the one at the head of the line, not the 12:00:07 in its text. The
    // heads come in three forms: year first with a space, year first with T, and day first. EARLY
    // and LATE sit just outside and exactly at the end of the range used below.
    folder.Write("logs/a.log", "2026-12-18 09:59:59 ab: Active 12:00:07 EARLY\r\n"
                               "2026-12-18 10:00:00 ab: Inactive 12:00:07 IN\r\n"
                               "18.12.2026 10:30:00 ab: Active 12:00:07 IN\r\n"
                               "no time in this head: Active 12:00:07 UNTIMED\r\n"
                               "2026-12-18T11:00:00 ab: Active 12:00:07 LATE\r\n");
    folder.Write("r.skv", "'A;1;2;3\r\n");
    const std::string logs = folder / "logs";
    // The message is only the beginning of what standard error must say after the program's name,
    // so rows can leave out the part that does not matter to them.
    struct Bad {
        std::vector<std::string> args;
        std::string message;
    };
    // The rows fix the edges: 29 February does not exist in 2026, 24:00 is no time of day, and
    // --from equal to --to is refused as an empty range. The result file missing.skv does not
    // exist, yet the complaint is about the options, which shows that they are checked before a
    // source is opened. A baseline reaching one second into the range, up to 00:00:01, already
    // overlaps.
    for (const Bad& bad : std::vector<Bad>{
             {{"--from", "2026-02-29", logs}, "--from '2026-02-29' is not a date and time that exist"},
             {{"--to", "2026-12-18 25:00", logs}, "--to '2026-12-18 25:00' is not a date and time that exist"},
             {{"--from", "18/12/2026", logs}, "--from takes a time as YYYY-MM-DD"},
             {{"--from", "31.02.2026", logs}, "--from '31.02.2026' is not a date and time that exist"},
             {{"--to", "18.12.2026 24:00", logs}, "--to '18.12.2026 24:00' is not a date and time that exist"},
             {{"--from", "18.12.2026", "--to", "2026-12-18", logs}, "--from (18.12.2026) must be before --to (2026-12-18)"},
             {{"--from", "2026-12-18", "--to", "2026-12-18", logs}, "--from (2026-12-18) must be before --to (2026-12-18)"},
             {{"--flood-start", "0", logs}, "--flood-start takes a whole number from 1"},
             {{"--flood-end", "11", logs}, "--flood-end (11) must not be more than --flood-start (10)"},
             {{"--chatter", "-3", logs}, "--chatter takes a whole number from 1"},
             {{"--stale-hours", "", logs}, "--stale-hours takes a number of hours"},
             {{"--related-window", "0", logs}, "--related-window takes a whole number of seconds from 1 to 3600, not '0'"},
             {{"--related-window", "3601", logs}, "--related-window takes a whole number of seconds from 1 to 3600, not '3601'"},
             {{"--related-window", "1.5", logs}, "--related-window takes a whole number of seconds from 1 to 3600, not '1.5'"},
             {{"--format", "csv", "--related-min", "0", logs},
              "--related-min takes a whole number from 1 to 1000000000, a threshold below 1 is no threshold, not '0'"},
             {{"--related-min", "+5", logs}, "--related-min takes a whole number from 1 to 1000000000, not '+5'"},
             {{"--format", "skv", "--related-max-window", "1000000001", logs},
              "--related-max-window takes a whole number from 1 to 1000000000, not '1000000001'"},
             {{"--related-max-window", "", logs}, "--related-max-window takes a whole number from 1 to 1000000000, not ''"},
             {{"--from", "2026-12-18", logs, folder / "r.skv"}, "--from and --to keep timed events only, and the result file"},
             {{"--to", "2026-12-19", folder / "missing.skv"}, "--from and --to keep timed events only"},
             // The baseline: both ends, with --from and --to, apart from their range (touching is allowed).
             {{"--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-01", logs},
              "--baseline-from needs --baseline-to too: the baseline is the range between them"},
             {{"--from", "2026-12-18", "--to", "2026-12-19", "--baseline-to", "2026-12-01", logs},
              "--baseline-to needs --baseline-from too: the baseline is the range between them"},
             {{"--from", "2026-12-18", "--baseline-from", "2026-12-01", "--baseline-to", "2026-12-02", logs},
              "--baseline-from and --baseline-to need --from and --to too"},
             {{"--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-02", "--baseline-to",
               "2026-12-02", logs},
              "--baseline-from (2026-12-02) must be before --baseline-to (2026-12-02)"},
             {{"--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-17", "--baseline-to",
               "2026-12-18 00:00:01", logs},
              "--baseline-from and --baseline-to (2026-12-17 to 2026-12-18 00:00:01) overlap --from and --to"},
             {{"--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "18.12.2026 23:59:59",
               "--baseline-to", "2026-12-20", logs},
              "--baseline-from and --baseline-to (18.12.2026 23:59:59 to 2026-12-20) overlap"},
             {{"--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-32", "--baseline-to",
               "2026-12-20", logs},
              "--baseline-from '2026-12-32' is not a date and time that exist"},
             {{"--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-01", "--baseline-to",
               "2026-12-18", logs, folder / "r.skv"},
              "--from and --to keep timed events only, and the result file"},
             {{"--format", "skv", "--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-01",
               "--baseline-to", "2026-12-18", logs},
              "--baseline-from and --baseline-to compare alarm figures, which --format skv has none of"},
             {{"--format", "csv", "--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-01",
               "--baseline-to", "2026-12-18", logs},
              "--baseline-from and --baseline-to compare alarm figures, which --format csv has none of"},
             {{"--format", "json", "--from", "2026-12-18", "--to", "2026-12-19", "--baseline-from", "2026-12-01",
               "--baseline-to", "2026-12-18", logs},
              "--baseline-from and --baseline-to compare alarm figures, which --format json has none of"},
         }) {
        SCOPED_TRACE(testing::PrintToString(bad.args));
        const ProgramRun run = Report(bad.args);
        // Status 2 marks wrong usage, as opposed to 1 for a source that fails, so a row also fails
        // when the error is found only while reading.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("tavrix-report: " + bad.message, 0), 0u) << run.err;
    }

    // [10:00, 11:00): the untimed line and those at 09:59:59 and 11:00:00 count nowhere.
    const std::vector<std::string> range = {"--from", "2026-12-18 10:00", "--to", "2026-12-18T11:00:00", logs};
    std::vector<std::string> args = {"--format", "skv"};
    args.insert(args.end(), range.begin(), range.end());
    EXPECT_EQ(Report(args).out, "'IN;1;1;0\r\n");
    args[1] = "csv";
    EXPECT_EQ(Report(args).out, "tag,inactive,active,acknowledged\nIN,1,1,0\n");
    args[1] = "json";
    EXPECT_EQ(test::ReadJsonWithPython(Report(args).out),
              (std::vector<JsonRecord>{{{"tag", "IN"}, {"inactive", "1"}, {"active", "1"}, {"acknowledged", "0"}}}));
    args[1] = "kpi";
    std::map<std::string, std::string> kpi = test::ReadJsonPathsWithPython(Report(args).out);
    EXPECT_EQ(kpi["events.timed"], "2");
    // Under a range the untimed line is left out entirely and not counted as untimed. The run
    // without a range further down expects 1 here.
    EXPECT_EQ(kpi["events.untimed"], "0");
    EXPECT_EQ(kpi["period.end"], "2026-12-18T11:00:00");
    // The period is the whole range asked for, not the span of the events in it: one hour in
    // intervals of ten minutes makes six, although the last event is at 10:30.
    EXPECT_EQ(kpi["period.intervals"], "6");
    args[1] = "html";
    const ProgramRun html = Report(args);
    EXPECT_NE(html.out.find("<tr><th scope=\"row\">Tags</th><td>1</td></tr>"), std::string::npos) << html.out.substr(0, 3000);
    EXPECT_EQ(html.out.find("EARLY"), std::string::npos);
    // The range written as the logs write their dates gives the same output, byte for byte.
    for (const char* form : {"skv", "kpi"}) {
        SCOPED_TRACE(form);
        // 18.12.2026 must be read as day, month, year. The kpi is included because it contains the
        // period itself, so a difference in how the ends are kept would show.
        EXPECT_EQ(Report({"--format", form, "--from", "18.12.2026 10:00", "--to", "18.12.2026 11:00:00", logs}).out,
                  Report({"--format", form, "--from", "2026-12-18 10:00", "--to", "2026-12-18T11:00:00", logs}).out);
    }

    // Ranges that touch, either one first, are compared; in kpi and html only.
    for (const auto& [from, to, baselineFrom, baselineTo] :
         std::vector<std::array<const char*, 4>>{{"2026-12-18 10:00", "2026-12-18 11:00", "2026-12-18 09:00", "2026-12-18 10:00"},
                                                 {"2026-12-18 09:00", "2026-12-18 10:00", "2026-12-18 10:00", "2026-12-18 11:00"}}) {
        // The two pairs of ranges are each other's reverse: first the baseline is the hour before
        // the range, then the hour after it. A shared end at 10:00 is no overlap, since an end is
        // not part of its range.
        for (const char* form : {"kpi", "html"}) {
            SCOPED_TRACE(std::string(form) + " " + from);
            const ProgramRun run = Report({"--format", form, "--from", from, "--to", to, "--baseline-from", baselineFrom,
                                           "--baseline-to", baselineTo, logs});
            EXPECT_EQ(run.status, 0) << run.err;
            // The comparison is recognised by a key in the kpi and by a heading on the page; its
            // figures are not examined here.
            EXPECT_NE(run.out.find(std::string(form) == "kpi" ? "\"change\":" : "<h2>Compared with the baseline</h2>"),
                      std::string::npos);
        }
    }
    // The related options' extremes are taken by every format; the table's formats are unchanged by them.
    const std::vector<std::string> related = {"--related-window", "3600", "--related-min", "1000000000",
                                              "--related-max-window", "1"};
    for (const char* form : {"skv", "csv", "json", "html", "kpi"}) {
        SCOPED_TRACE(form);
        // The vector is built step by step because the options must stand before the source and
        // the format changes from round to round.
        std::vector<std::string> with = {"--format", form};
        with.insert(with.end(), related.begin(), related.end());
        with.push_back(logs);
        const ProgramRun run = Report(with);
        EXPECT_EQ(run.status, 0) << run.err;
        if (std::string(form) != "html" && std::string(form) != "kpi") {
            // skv, csv and json hold only the table, so the options about related alarms must not
            // change a byte. For html and kpi only the status is checked.
            EXPECT_EQ(run.out, Report({"--format", form, logs}).out);
        }
    }
    kpi = test::ReadJsonPathsWithPython(Report({"--format", "kpi", "--related-window", "3600", logs}).out);
    EXPECT_EQ(kpi["related.window_seconds"], "3600");
    // The three are the timed activations EARLY, IN and LATE. UNTIMED is an activation as well,
    // but without a time it cannot be near another one.
    EXPECT_EQ(kpi["related.kept_activations"], "3");

    // Without a range every event counts in the table; the untimed one in no time figure.
    kpi = test::ReadJsonPathsWithPython(Report({"--format", "kpi", "--flood-start", "1", "--flood-end", "1", logs}).out);
    EXPECT_EQ(kpi["events.timed"], "4");
    EXPECT_EQ(kpi["events.untimed"], "1");
    // Each of the three timed activations falls into an interval of its own, so no interval holds
    // more than one. With a threshold of 1 this shows that an interval must be strictly over it.
    EXPECT_EQ(kpi["intervals_over_threshold"], "0");
    EXPECT_EQ(kpi["top10_share_percent"], "100.0");
}

// --stale-hours takes a decimal: an episode is stale when strictly longer,
// to the second; anything but digits with at most one point between them is refused.
TEST(TavrixReport, StaleHoursTakeADecimal) {
    const TestFolder folder;
    folder.MakeFolder("logs");
    // A stands from 00:00 to 23:45, which is 23.75 hours, and B from 00:00 to 23:30, which is 23.5
    // hours. The limits below are placed exactly on these lengths and just under them.
    folder.Write("logs/a.log", "2026-12-18 00:00:00 ab: Active 12:00:07 A\r\n"
                               "2026-12-18 00:00:00 ab: Active 12:00:07 B\r\n"
                               "2026-12-18 23:30:00 ab: Inactive 12:00:07 B\r\n"
                               "2026-12-18 23:45:00 ab: Inactive 12:00:07 A\r\n");
    const std::string logs = folder / "logs";
    struct Case {
        std::string hours;
        std::string stale;  // the stale tags, in order
    };
    // 23.7499 hours are 85,499.64 seconds and A lasts 85,500, so A is stale by less than half a
    // second; at 23.75 it is not. The smallest limit shows that nine decimals are taken, and
    // 023.50 that zeros around the number change nothing.
    for (const Case& c : std::vector<Case>{{"23.5", "A"},   // B is exactly 23.5 h: not longer
                                           {"23.49", "A,B"},
                                           {"23.75", ""},
                                           {"23.7499", "A"},
                                           {"0.000000001", "A,B"},
                                           {"24", ""},
                                           {"023.50", "A"}}) {
        SCOPED_TRACE(c.hours);
        const ProgramRun run = Report({"--format", "kpi", "--stale-hours", c.hours, logs});
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> kpi = test::ReadJsonPathsWithPython(run.out);
        std::string stale;
        // A list's own path gives its length, so this reads the number of entries and then joins
        // their tags with commas. An empty list gives an empty string, as two of the cases expect.
        for (int i = 0; i < std::stoi(kpi["stale"]); ++i) stale += (i ? "," : "") + kpi["stale[" + std::to_string(i) + "].tag"];
        EXPECT_EQ(stale, c.stale);
    }
    const ProgramRun page = Report({"--stale-hours", "23.5", logs});
    EXPECT_NE(page.out.find("Episodes longer than 23.5 hours"), std::string::npos);
    // Zero is refused in both spellings. 1.0000000001 has ten decimals, one more than is accepted
    // above, and the comma, the exponent, the hexadecimal form and the trailing space are refused
    // instead of being read up to the first odd character.
    for (const std::string bad : {"23.", ".5", "1e3", "-1", "+1", "0", "0.0", "23,5", "1.0000000001", "1000000000.5",
                                  "2 ", "0x10", "nan"}) {
        SCOPED_TRACE(bad);
        const ProgramRun run = Report({"--stale-hours", bad, logs});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("tavrix-report: --stale-hours takes a number of hours", 0), 0u) << run.err;
    }
}

// Every occurrence of `date` in `text` is the end of "1" + `date`: an
// interval that ends past 9999-12-31 ends in the year 10000, not 0.
bool OnlyAfterAOne(const std::string& text, const std::string& date) {
    for (std::size_t at = text.find(date); at != std::string::npos; at = text.find(date, at + 1)) {
        // The test for position 0 comes first, because there is no character before the start of
        // the text. A text without the date passes, so callers check separately that the year
        // 10000 is there.
        if (at == 0 || text[at - 1] != '1') return false;
    }
    return true;
}

// A range that holds no event, one that reaches past the logs, and one
// within them: what each says on standard error, on the page, and its status.
TEST(TavrixReport, ARangeSaysWhatItAskedAndWhatItFound) {
    const TestFolder folder;
    folder.MakeFolder("logs");
    folder.Write("logs/a.log", "2026-11-01 00:02:00 ab: Active 12:00:07 T1\r\n"
                               "2026-11-30 23:59:10 ab: Inactive 12:00:07 T1\r\n");
    const std::string logs = folder / "logs";
    // The expected text names the range asked for and the range that the logs hold, both cut to
    // the minute: the last event at 23:59:10 is given as 23:59.
    const std::string said = "tavrix-report: warning: no event between 2025-11-01 00:00 and 2025-12-01 00:00; the logs "
                             "hold events from 2026-11-01 00:02 to 2026-11-30 23:59\n";
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string err;
    };
    // An empty range is only a warning with status 0; --strict-range turns the status into 3 and
    // leaves the message alone, in csv as well. A range that holds at least one event says nothing
    // on standard error, even when it reaches beyond the logs, as in the last row.
    for (const Case& c : std::vector<Case>{
             {{"--from", "2025-11-01", "--to", "2025-12-01"}, 0, said},
             {{"--from", "2025-11-01", "--to", "2025-12-01", "--strict-range"}, 3, said},
             {{"--format", "csv", "--strict-range", "--from", "2025-11-01", "--to", "2025-12-01"}, 3, said},
             {{"--strict-range", "--from", "2026-11-01", "--to", "2026-12-01"}, 0, ""},
             {{"--from", "2026-11-20", "--to", "2026-12-10"}, 0, ""}}) {
        std::vector<std::string> args = c.options;
        args.push_back(logs);
        const ProgramRun run = Report(args);
        EXPECT_EQ(run.status, c.status) << c.options.back() << run.err;
        EXPECT_EQ(run.err, c.err) << c.options.back();
    }
    const ProgramRun empty = Report({"--from", "2025-11-01", "--to", "2025-12-01", logs});
    // With no event in the range the page shows the range itself as its log period, not the time
    // of the events elsewhere.
    EXPECT_NE(empty.out.find("Log period:</strong> <span class=\"from\">2025-11-01 00:00</span> to "
                             "<span class=\"to\">2025-12-01 00:00</span>"),
              std::string::npos);
    EXPECT_NE(empty.out.find("No event between 2025-11-01 00:00 and 2025-12-01 00:00; the logs hold events from "
                             "2026-11-01 00:02 to 2026-11-30 23:59."),
              std::string::npos);
    // The logs do have times, so the sentence meant for logs without any must not appear.
    EXPECT_EQ(empty.out.find("No event counted here has a time"), std::string::npos);
    // A share of nothing has no value, so the page must not print it as zero per cent. The bytes
    // between number and sign are a no-break space.
    EXPECT_EQ(empty.out.find("0.0\u00A0%"), std::string::npos);
    // Of the folder: no line or tag in the range, 2 lines and 1 tag in all.
    EXPECT_NE(empty.out.find("<td class=\"num\">0</td><td class=\"num\">0</td><td class=\"num\">2</td>"
                             "<td class=\"num\">1</td>"),
              std::string::npos);
    const ProgramRun partial = Report({"--from", "2026-11-20", "--to", "2026-12-10", logs});
    // Only the event of 30 November lies in the range. The page tells this although standard error
    // stayed silent in the same case above.
    EXPECT_NE(partial.out.find("<strong>Range asked:</strong> 2026-11-20 00:00 to 2026-12-10 00:00 (not counted): "
                               "1 timed event in it; the logs hold events only from 2026-11-01 00:02 to "
                               "2026-11-30 23:59, so part of the range has none."),
              std::string::npos);
    // Where no event has a time at all, the page says that, and so does the warning.
    folder.MakeFolder("untimed");
    folder.Write("untimed/a.log", "no time in the head ab: Active 12:00:07 T1\r\n");
    const ProgramRun untimed = Report({"--from", "2026-11-01", folder / "untimed"});
    EXPECT_EQ(untimed.status, 0);
    // Only --from was given, so the warning says "at or after" instead of naming two ends.
    EXPECT_EQ(untimed.err, "tavrix-report: warning: no event at or after 2026-11-01 00:00; no event read has a time\n");
}

TEST(TavrixReport, IntervalsThatEndPastTheLastYearEndInTheYear10000) {
    const TestFolder folder;
    folder.MakeFolder("logs");
    std::string log = "9999-12-31 22:05:00 ab: Active 12:00:07 EARLY\r\n";
    // The minutes run from 50 to 59 and then 50 and 51 again: twelve activations between 23:50 and
    // midnight. That is more than the default flood threshold of 10, so the last interval of the
    // year 9999 is a flood whose end lies in the next year.
    for (int i = 0; i < 12; ++i) log += "9999-12-31 23:5" + std::to_string(i % 10) + ":00 ab: Active 12:00:07 LAST\r\n";
    folder.Write("logs/a.log", log);
    const std::string logs = folder / "logs";
    const ProgramRun kpiRun = Report({"--format", "kpi", logs});
    ASSERT_EQ(kpiRun.status, 0) << kpiRun.err;
    std::map<std::string, std::string> kpi = test::ReadJsonPathsWithPython(kpiRun.out);
    EXPECT_EQ(kpi["period.end"], "10000-01-01T00:00:00");
    EXPECT_EQ(kpi["floods[0].start"], "9999-12-31T23:50:00");
    EXPECT_EQ(kpi["floods[0].end"], "10000-01-01T00:00:00");
    // The first hour is that of EARLY, 22:00, so the last hour of the year is the second entry.
    EXPECT_EQ(kpi["hourly[1].start"], "9999-12-31T23:00:00");
    EXPECT_TRUE(OnlyAfterAOne(kpiRun.out, "0000-01-01")) << kpiRun.out;
    const ProgramRun page = Report({logs});
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_NE(page.out.find("to <strong>10000-01-01 00:00</strong>"), std::string::npos);
    // The flood: its start and its length up to the year's end.
    EXPECT_NE(page.out.find("<td class=\"when\">9999-12-31 23:50</td><td class=\"num\">10</td>"), std::string::npos);
    EXPECT_NE(page.out.find("9999-12-31 23:00 to 00:00"), std::string::npos);    // the last hour's bar
    EXPECT_TRUE(OnlyAfterAOne(page.out, "0000-01-01")) << page.out.substr(0, 4000);
}

// tavrix-report with standard output to `outPath` and no file written past
// 8 MiB (ulimit -f), so that a report that should be refused fails at once
// instead of writing gigabytes.
ProgramRun BoundedReport(const std::vector<std::string>& args, const std::string& outPath) {
    // After -c and the command, the shell takes the next argument as $0 and the rest as "$@", so
    // the report's arguments pass through without being split or quoted again. The exec puts the
    // program in the shell's place, and its status comes back unchanged with the limit still in
    // force.
    std::vector<std::string> shell = {"-c", "ulimit -f 16384 && exec \"$0\" \"$@\"", TAVRIX_REPORT_EXECUTABLE};
    shell.insert(shell.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", shell, ErrorsTo::Pipe, outPath);
}

// The hour-by-hour figures of html and kpi hold an entry for every hour of
// the period: over more than 366 days they are refused before any is made,
// naming the first and last event, unless --long-period is given. The
// formats without them (skv, csv, json) write their tables.
TEST(TavrixReport, PeriodsLongerThan366DaysAreRefusedForTheHourlyFigures) {
    const TestFolder folder;
    // Makes a folder with one alarm that begins at the first time and ends at the last, so two
    // lines are enough for a period of any length. Returns the folder's path.
    const auto logs = [&folder](const std::string& name, const std::string& first, const std::string& last) {
        folder.MakeFolder(name);
        folder.Write(name + "/a.log", first + " ab: Active 12:00:07 A\r\n" + last + " ab: Inactive 12:00:07 A\r\n");
        return folder / name;
    };
    // 88 bytes that once made a kpi of 4 GB.
    const std::string ages = logs("ages", "0001-01-01 00:00:00", "9999-12-31 23:59:59");
    // 2028 is a leap year, so its first to its last second is exactly 366 days, the longest period
    // that passes without the option.
    const std::string leap = logs("leap", "2028-01-01 00:00:00", "2028-12-31 23:59:59");  // 366 days: passes
    const std::string over = logs("over", "2028-01-01 00:00:00", "2029-01-01 00:00:00");  // one interval more
    const std::string kAges = "tavrix-report: the events run from 0001-01-01 00:00:00 to 9999-12-31 23:59:59, longer "
                              "than 366 days for the hourly figures; give --from and --to, or --long-period\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // In the row with --from and --to, the period ends one second before --to, because the end is
    // not included: 00:10 becomes 00:09:59. The ten minutes begun on the next day make it 367
    // days. A --to of 0001-01-02 brings the same old logs below the limit.
    for (const Case& c : std::vector<Case>{
             {{"--format", "html", ages}, 1, kAges},
             {{"--format", "kpi", ages}, 1, kAges},
             {{"--format", "kpi", "-j", "3", "--drop-outliers", ages}, 1, kAges},  // two busy days: no outlier
             {{"--format", "skv", ages}, 0, ""},
             {{"--format", "csv", ages}, 0, ""},
             {{"--format", "json", "--to", "9999-12-31 23:59:59", ages}, 0, ""},
             {{"--format", "kpi", "--to", "0001-01-02", ages}, 0, ""},
             {{"--format", "html", "--long-period", ages}, 0, ""},
             {{"--format", "kpi", leap}, 0, ""},
             {{"--format", "kpi", over}, 1,
              "tavrix-report: the events run from 2028-01-01 00:00:00 to 2029-01-01 00:00:00, longer than 366 days "
              "for the hourly figures; give --from and --to, or --long-period\n"},
             {{"--from", "2028-01-01", "--to", "2029-01-01 00:10", leap}, 1,
              "tavrix-report: the period from 2028-01-01 00:00:00 to 2029-01-01 00:09:59 (367 days) is longer than "
              "366 days for the hourly figures (events run from 2028-01-01 00:00:00 to 2028-12-31 23:59:59); give "
              "--from and --to at most 366 days apart, or --long-period\n"},
             {{"--format", "kpi", "--long-period", over}, 0, ""},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun run = BoundedReport(c.args, folder / "out");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        const auto size = std::filesystem::file_size(folder / "out");
        // A refused report must write nothing, not even a beginning. The others must stay below a
        // megabyte, although the logs run over almost ten thousand years.
        if (c.status != 0) EXPECT_EQ(size, 0u);
        else EXPECT_LT(size, 1000000u);
    }
    // Every hour of the long period, as asked.
    std::map<std::string, std::string> kpi =
        test::ReadJsonPathsWithPython(Report({"--format", "kpi", "--long-period", over}).out);
    // The 366 days of 2028 have 8,784 hours, and the event at midnight of 1 January 2029 opens one
    // more.
    EXPECT_EQ(kpi["hourly"], std::to_string(366 * 24 + 1));
    EXPECT_EQ(kpi["period.end"], "2029-01-01T00:10:00");
    // Refused, -o writes nothing.
    const ProgramRun refused = BoundedReport({"--format", "kpi", "-o", folder / "kpi.json", ages}, folder / "out");
    // The file named by -o must not exist afterwards, not even empty, so a later reader cannot
    // mistake a refusal for a report.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, kAges);
    EXPECT_FALSE(std::filesystem::exists(folder / "kpi.json"));
}

// The example plant with one logger boot line of 1970: the event far from
// the rest is told on standard error and on the page, and counts in the
// figures (and so makes their period too long) unless --drop-outliers is
// given; then the figures are those of the plant alone. The tag tables keep it.
TEST(TavrixReport, OutliersAreToldAndLeftOutOfTheFiguresOnlyWhenAsked) {
    const TestFolder folder;
    folder.MakeFolder("plant");
    folder.MakeFolder("boot");
    // TAVRIX_SOURCE_DIR is a string literal that the compiler joins to the one behind it. Both
    // folders receive the same files, and boot gets one log more below, so the two differ by
    // exactly one event.
    for (const auto& entry : std::filesystem::directory_iterator(TAVRIX_SOURCE_DIR "/examples/plant")) {
        std::filesystem::copy_file(entry.path(), folder / ("plant/" + entry.path().filename().string()));
        std::filesystem::copy_file(entry.path(), folder / ("boot/" + entry.path().filename().string()));
    }
    folder.Write("boot/boot.log", "1970-01-01 00:00:05 logger: ACTIVE 00:00:05 BOOT\n");
    const std::string plant = folder / "plant";
    const std::string boot = folder / "boot";
    const std::string told = "tavrix-report: 1 event far from the rest (more than 30 days before 2026-12-16 or after "
                             "2026-12-18), the first 1970-01-01 00:00:05 BOOT ACTIVE";
    // The message has a common first part and two endings, one for when the event counts in the
    // figures and one for when it was left out. The text on the page is built from the same
    // strings further down.
    const std::string kept = told + "; --drop-outliers leaves it out\n";
    const std::string dropped = told + "; left out of the figures (--drop-outliers)\n";

    // Counted, the boot line stretches the period over 56 years: refused.
    const ProgramRun refused = Report({"--format", "kpi", boot});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // Two messages in this order: first the note on the outlier, then the refusal of the period
    // that the outlier causes. The time of the last event is not compared, so only its date is
    // fixed here.
    EXPECT_EQ(refused.err.rfind(kept + "tavrix-report: the events run from 1970-01-01 00:00:05 to 2026-12-18 ", 0), 0u)
        << refused.err;

    // Dropped: every figure is the plant's; the top-10 share is the table's,
    // which keeps the boot line's ACTIVE.
    const ProgramRun plantKpi = Report({"--format", "kpi", plant});
    const ProgramRun bootKpi = Report({"--format", "kpi", "--drop-outliers", boot});
    ASSERT_EQ(plantKpi.status, 0) << plantKpi.err;
    ASSERT_EQ(bootKpi.status, 0) << bootKpi.err;
    EXPECT_EQ(plantKpi.err, "");
    EXPECT_EQ(bootKpi.err, dropped);
    std::map<std::string, std::string> figures = test::ReadJsonPathsWithPython(bootKpi.out);
    std::map<std::string, std::string> plantFigures = test::ReadJsonPathsWithPython(plantKpi.out);
    // Guards the comparison of the two maps below, which would also succeed if both were nearly
    // empty.
    ASSERT_GT(plantFigures.size(), 100u);
    // The boot line's ACTIVE is still in the tag table, so the sum of all activations is larger
    // and the share differs. This shows that the keys removed below differ for a reason.
    EXPECT_NE(figures["top10_share_percent"], plantFigures["top10_share_percent"]);
    // So is the one source's, whose name is its folder's.
    for (const char* key : {"top10_share_percent", "sources[0].top10_share_percent", "sources[0].source"}) {
        figures.erase(key);
        plantFigures.erase(key);
    }
    EXPECT_EQ(figures, plantFigures);

    // The tables count it in every format; those without figures say nothing of it.
    const ProgramRun skv = Report({"--format", "skv", "--drop-outliers", boot});
    EXPECT_EQ(skv.err, "");
    // The line break in front of the quote makes sure that this is the start of a line and a
    // complete name, not the end of a longer one.
    EXPECT_NE(skv.out.find("\r\n'BOOT;0;1;0\r\n"), std::string::npos);

    // The page: the note under the period, whose figures are the plant's when dropped.
    const auto paragraph = [](const std::string& page, const std::string& id) {
        const std::size_t at = page.find("<p class=\"note\" id=\"" + id + "\">");
        const std::size_t plain = page.find("<p id=\"" + id + "\">");
        const std::size_t from = at != std::string::npos ? at : plain;
        return from == std::string::npos ? std::string() : page.substr(from, page.find("</p>", from) + 4 - from);
    };
    const ProgramRun plantPage = Report({plant});
    const ProgramRun droppedPage = Report({"--drop-outliers", boot});
    const ProgramRun longPage = Report({"--long-period", boot});
    EXPECT_EQ(droppedPage.err, dropped);
    EXPECT_EQ(longPage.err, kept);
    EXPECT_EQ(paragraph(plantPage.out, "alarm-outliers"), "");
    // The note says what standard error says, without the program's name.
    const auto note = [](const std::string& told) {
        return "<p class=\"note\" id=\"alarm-outliers\"><strong>Outliers.</strong> " +
               told.substr(15, told.size() - 16) + "; the tag tables count it.</p>";
    };
    EXPECT_EQ(paragraph(droppedPage.out, "alarm-outliers"), note(dropped));
    EXPECT_EQ(paragraph(longPage.out, "alarm-outliers"), note(kept));
    // Once the outlier is left out, the period must be the plant's to the letter. The next check
    // makes sure that this is not a match of two missing paragraphs.
    EXPECT_EQ(paragraph(droppedPage.out, "alarm-period"), paragraph(plantPage.out, "alarm-period"));
    EXPECT_NE(paragraph(plantPage.out, "alarm-period"), "");
    EXPECT_EQ(paragraph(longPage.out, "alarm-period").rfind("<p id=\"alarm-period\">From <strong>1970-01-01 00:00<", 0),
              0u);
    // The page's tag table still lists the tag although its event is gone from the figures.
    EXPECT_NE(droppedPage.out.find(">BOOT<"), std::string::npos);
}

// The kpi output is written as it is made: on a timeline where every episode
// is stale (a million of them, a kpi text of more than 30 bytes an event),
// the kpi without the alarms that come together takes at most 32 bytes a
// timed event more than the json of the same folder, which keeps no event at
// all; with them, at most their own bound more: 40 bytes a kept activation
// and 176 a listed pair (each tag here is near the 120 others of its turn
// at every activation: 240,000 pairs).
TEST(TavrixReport, KpiTakesAtMost32BytesAnEventMoreThanJson) {
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "resident sizes mean nothing under AddressSanitizer";
    const TestFolder folder;
    folder.MakeFolder("logs");
    // 2000 tags in turn, one event a second, each tag Active, Acknowledged,
    // Inactive in turn: every episode lasts 4000 s, over the hour.
    constexpr int kTags = 2000;
    constexpr int kEvents = 3000000;
    {
        const std::string path = folder / "logs/a.log";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // The result is dereferenced without a test because this date is known to exist.
        const EventTime start = *MakeEventTime(2026, 1, 1, 0, 0, 0);
        const char* const kinds[] = {"Active", "Acknowledged", "Inactive"};
        // i % kTags picks the tag and i / kTags % 3 the kind, so the kind changes only once all
        // 2000 tags have had their turn. A tag goes Active, then Inactive 4000 seconds later.
        // 3,000,000 events in cycles of 6000 make 500 cycles and 1,000,000 episodes.
        for (int i = 0; i < kEvents; ++i) {
            std::string stamp = EventTimeText(start + i);
            // Position 10 is the T between date and time, after the ten characters of the date.
            stamp[10] = ' ';
            std::fprintf(out, "%s ab: %s 12:00:07 TAG_%04d\n", stamp.c_str(), kinds[i / kTags % 3], i % kTags);
        }
        ASSERT_EQ(std::fclose(out), 0);
    }
    const std::string logs = folder / "logs";
    // This run is the measure for the others: its peak memory covers the program, its buffers and
    // the table for the same logs. The table goes to /dev/null, since only the memory matters.
    const ProgramRun json = Report({"--format", "json", logs}, "/dev/null");
    ASSERT_EQ(json.status, 0) << json.err;
    const ProgramRun kpi =
        Report({"--format", "kpi", "--stale-hours", "1", "--bench-without-related", logs}, folder / "kpi.json");
    ASSERT_EQ(kpi.status, 0) << kpi.err;
    const auto kpiBytes = std::filesystem::file_size(folder / "kpi.json");
    // Makes sure that the output really is over 90,000,000 bytes. Without a text of that size, a
    // small peak would not show that the output is written as it is made.
    EXPECT_GT(kpiBytes, 30u * kEvents);
    // Peaks are in KiB, so the difference is turned into bytes and divided by the number of
    // events. At 32 bytes an event the limit is 96,000,000 bytes for the whole run.
    const double perEvent = static_cast<double>(kpi.peakKb - json.peakKb) * 1024.0 / kEvents;
    EXPECT_LE(perEvent, 32.0) << "json " << json.peakKb << " KiB, kpi " << kpi.peakKb << " KiB";

    const ProgramRun all = Report({"--format", "kpi", "--stale-hours", "1", logs}, folder / "all.json");
    ASSERT_EQ(all.status, 0) << all.err;
    const std::string text = folder.Read("all.json");
    const std::size_t at = text.find("\"kept_activations\":");
    ASSERT_NE(at, std::string::npos);
    // The key with its quotes and colon is 19 characters long, so the number starts right behind
    // it; stod stops at the first character that is not part of it.
    const double kept = std::stod(text.substr(at + 19, 12));
    double pairs = 0;
    // An object that begins with this key is one listed pair, so counting its occurrences counts
    // the pairs without parsing the large file.
    for (std::size_t p = text.find("{\"first\":"); p != std::string::npos; p = text.find("{\"first\":", p + 1)) ++pairs;
    EXPECT_EQ(kept, 1e6);
    EXPECT_GT(pairs, 200000);
    // Both peaks are made double before they are subtracted, so the difference may also come out
    // negative. With a million kept activations and about 240,000 pairs the bound is near
    // 82,000,000 bytes.
    const double related = (static_cast<double>(all.peakKb) - static_cast<double>(kpi.peakKb)) * 1024.0;
    EXPECT_LE(related, 40 * kept + 176 * pairs) << "without " << kpi.peakKb << " KiB, with " << all.peakKb << " KiB";
}

TEST(TavrixReport, UsageErrorsExitWithTwoAndWriteNothing) {
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    const std::string r = folder / "r.skv";
    // The rows cover no source at all, values on both sides of the allowed range (--top 0 and
    // 1001), empty values, an option without its value and an empty source, alone and behind a
    // good one. An empty value after "=" must be an error, since treating it as absent could turn
    // the next source into the output.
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
             // A baseline with a result file, or alone.
             {"--from", "2026-02-01", "--to", "2026-03-01", "--baseline-from", "2026-01-01", "--baseline-to",
              "2026-02-01", r},
             {"--baseline-from", "2026-01-01", r},
             // Standard input can be read once.
             {"-", "-"},
             {r, "-", r, "-"},
         }) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProgramRun run = Report(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("tavrix-report: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Try 'tavrix-report --help'"), std::string::npos) << run.err;
    }
    // Nothing was created, and the only source is still there with its old bytes. The row that
    // names it right behind an empty --output= is the one that could have overwritten it.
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
        // The path does not exist, and the status is still 0: a request for help is answered
        // without looking at the sources.
        const ProgramRun help = Report({asked, "/nonexistent"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: tavrix-report [options] SOURCE...\n", 0), 0u) << help.out;
        for (const char* option : {"--format", "--top", "-o, --output", "--help", "--version", "SOURCE"}) {
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        }
        EXPECT_EQ(help.out.find("help-all"), std::string::npos) << help.out;
        std::size_t start = 0;
        // Measures each line from its start to the next line break, which is not part of the
        // length, so help fits a terminal of 80 columns.
        for (std::size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
            EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
        }
    }
}

TEST(TavrixReport, OutputFileIsReplacedWholeOrNotAtAll) {
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    // The old file is much longer than the new table. Writing over it without cutting it would
    // leave some of these bytes behind, which the exact comparison below would show.
    folder.Write("report.csv", std::string(10000, 'x'));
    const ProgramRun run = Report({folder / "r.skv", "--format=csv", "-o", folder / "report.csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Read("report.csv"), "tag,inactive,active,acknowledged\nA,1,2,3\n");
    // No temporary file may remain beside the new one. The two names are in sorted order: "r.skv"
    // comes before "report.csv" because a dot sorts before a letter.
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{folder / "r.skv", folder / "report.csv"}));

    folder.MakeFolder("dir");
    const ProgramRun onFolder = Report({folder / "r.skv", "-o", folder / "dir"});
    EXPECT_EQ(onFolder.status, 1);
    EXPECT_EQ(onFolder.err, "tavrix-report: cannot write " + folder / "dir" + ": it is not a regular file\n");
    // The folder of the output is missing. The end of the message, the system's reason, is left
    // open here.
    const ProgramRun missing = Report({folder / "r.skv", "--output", folder / "no/where.html"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("tavrix-report: cannot write " + folder / "no/where.html" + ": ", 0), 0u) << missing.err;
}

// ---------------------------------------------------------------------------
// -o FILE on what is no regular file: written into, never replaced. As root
// the test gets a /dev of its own (a tmpfs in a private mount namespace), so
// that a program that replaced what it names could not harm the system's.

// Runs tavrix-report with `out` as its standard output; returns the exit
// status and, through `err`, its standard error.
int ReportInto(const std::vector<std::string>& args, int out, std::string& err) {
    const TestFolder capture;
    // posix_spawn takes pointers to writable characters, so the arguments are copied. The vector
    // of copies must be complete before the pointers are taken, and must not change until the
    // program is started.
    std::vector<std::string> copies(args);
    std::vector<char*> argv{const_cast<char*>(TAVRIX_REPORT_EXECUTABLE)};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Duplicating onto descriptor 1 clears the close-on-exec flag there, so the program gets this
    // one copy of the pipe or socket while the flagged originals vanish when it starts.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    // Standard error goes to a file, so nothing has to be read while the program runs, and it
    // cannot block on a full pipe.
    posix_spawn_file_actions_addopen(&actions, 2, (capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. The -1 cannot be confused
    // with an exit status.
    if (spawned != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait. Giving up then would leave the program running and its
    // status unread, so the call is repeated for this error only.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    err = test::ReadFile(capture / "err");
    // A program ended by a signal gives 128 plus the signal's number, as a shell reports it, so it
    // cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads until the other side is closed, or until a read fails, as it does on an empty descriptor
// that does not block. For a pipe or a socket the caller must first close its own copy of the
// writing end, or the last read would wait for ever.
std::string ReadAvailable(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// The word struct is needed because a function has the same name as the type. The path is not
// followed, so a link is seen as a link. If the path is missing, the failure is recorded and a
// zeroed record returned, which matches no file type.
struct stat Lstat(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(TavrixReportOutput, NodesAreWrittenIntoAndLinksKept) {
    // An empty string means that the process has its own mounts; otherwise it tells why not. In
    // that case the test uses the system's /dev and leaves out the part with the block device.
    const std::string why = test::PrivateMounts();
    const bool ownDev = why.empty();
    if (ownDev) {
        ASSERT_EQ(test::MountTmpfs("/dev", "size=1m,mode=755"), "");
        ASSERT_EQ(mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(symlink("/proc/self/fd/1", "/dev/stdout"), 0);
        ASSERT_EQ(mknod("/dev/loop-test", S_IFBLK | 0660, makedev(7, 0)), 0);
    } else {
        std::cout << "the system's own /dev (" << why << ")\n";
    }
    // Declared before the folder, so it is destroyed after it. It gets an empty path when the /dev
    // in use is the system's, which must not be taken away.
    const test::Unmount devGoes{ownDev ? "/dev" : ""};
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    const std::string content = "'A;1;2;3\r\n";
    const std::vector<std::string> skv = {folder / "r.skv", "--format", "skv", "-o"};
    // The shared arguments end in -o, so the target appended here becomes its value.
    const auto args = [&](const std::string& target) {
        std::vector<std::string> all = skv;
        all.push_back(target);
        return all;
    };
    std::string err;

    // /dev/stdout, a link to the magic /proc/self/fd/1, on a pipe, a socket
    // and a regular file.
    int ends[2];
    // The flag keeps the program from inheriting the pipe's own descriptors. If it held a second
    // writing end under another number, the count of open ends would no longer be in the test's
    // hands.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    EXPECT_EQ(ReportInto(args("/dev/stdout"), ends[1], err), 0) << err;
    // With the program gone and this end closed, no writer is left, so the read below ends. The
    // ten bytes of content fit into the pipe, which is why the program can finish before anything
    // is read.
    close(ends[1]);
    EXPECT_EQ(ReadAvailable(ends[0]), content);
    close(ends[0]);
    // On Linux a socket cannot be opened again through its /proc/self/fd link, so here the program
    // can succeed only by writing to the descriptor it already has.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    EXPECT_EQ(ReportInto(args("/dev/stdout"), ends[1], err), 0) << err;
    close(ends[1]);
    EXPECT_EQ(ReadAvailable(ends[0]), content);
    close(ends[0]);
    const ProgramRun toFile = Report(args("/dev/stdout"));
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, content);
    EXPECT_TRUE(S_ISLNK(Lstat("/dev/stdout").st_mode)) << "/dev/stdout was replaced";

    // A character device.
    const struct stat null = Lstat("/dev/null");
    EXPECT_EQ(Report(args("/dev/null")).status, 0);
    const struct stat nullAfter = Lstat("/dev/null");
    EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
    // A new node put in place of the old one would have another inode, even if it were a character
    // device too.
    EXPECT_EQ(nullAfter.st_ino, null.st_ino);

    // A FIFO, with its reader already there.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    // Opened without blocking, because opening a FIFO for reading would otherwise wait for a
    // writer. With the reader in place, the program's own opening for writing does not wait
    // either.
    const int reader = open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const ProgramRun toFifo = Report(args(folder / "fifo"));
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_EQ(ReadAvailable(reader), content);
    close(reader);
    EXPECT_TRUE(S_ISFIFO(Lstat(folder / "fifo").st_mode));

    // A block device is refused and left as it is.
    if (ownDev) {
        // Done only in the private /dev, so a program that did write would meet the test's node
        // and not one of the system's.
        const ProgramRun toBlock = Report(args("/dev/loop-test"));
        EXPECT_EQ(toBlock.status, 1);
        EXPECT_EQ(toBlock.err, "tavrix-report: cannot write /dev/loop-test: it is a block device\n");
        EXPECT_TRUE(S_ISBLK(Lstat("/dev/loop-test").st_mode));
    }
    // The FIFO and the source are all there is: no temporary file was left, and nothing regular
    // took the FIFO's place.
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{folder / "fifo", folder / "r.skv"}));
}

// A link at -o: the file it leads to is replaced beside itself, and the link
// stays; through a chain of links, and when the file is not there yet.
TEST(TavrixReportOutput, LinkLeadsToTheFileReplacedAndStays) {
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    folder.MakeFolder("site");
    folder.MakeFolder("web");
    folder.Write("site/load.csv", "old");
    // The targets are relative, so they are resolved from the folder of the link, not from the one
    // in which the program was started. A program that used the text as it stands would look in
    // the wrong place.
    ASSERT_EQ(symlink("../site/load.csv", (folder / "web/load.csv").c_str()), 0);
    // This link leads to load.csv beside it, which is itself a link, so two steps are needed to
    // reach the file in site.
    ASSERT_EQ(symlink("load.csv", (folder / "web/again.csv").c_str()), 0);
    ASSERT_EQ(symlink("../site/new.csv", (folder / "web/new.csv").c_str()), 0);
    for (const std::string link : {"web/load.csv", "web/again.csv", "web/new.csv"}) {
        // The link's name becomes the tag, so each round writes different bytes, and a file left
        // over from the round before cannot pass the check. The tag stays in small letters: a
        // result file's names are taken as they are.
        folder.Write("r.skv", "'" + link + ";1;2;3\r\n");
        const ProgramRun run = Report({folder / "r.skv", "--format", "csv", "-o", folder / link});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(S_ISLNK(Lstat(folder / link).st_mode)) << link;
        const std::string file = link == "web/new.csv" ? "site/new.csv" : "site/load.csv";
        EXPECT_EQ(folder.Read(file), "tag,inactive,active,acknowledged\n" + link + ",1,2,3\n");
        EXPECT_TRUE(S_ISREG(Lstat(folder / file).st_mode));
    }
    // The list has the links still in web and the files in site, new.csv among them, and no
    // temporary file in either folder.
    EXPECT_EQ(Entries(folder.Path()),
              (std::vector<std::string>{folder / "r.skv", folder / "site", folder / "site/load.csv",
                                        folder / "site/new.csv", folder / "web", folder / "web/again.csv",
                                        folder / "web/load.csv", folder / "web/new.csv"}));

    // A link to a folder is refused, as a folder is.
    ASSERT_EQ(symlink("../site", (folder / "web/dir").c_str()), 0);
    const ProgramRun onFolder = Report({folder / "r.skv", "-o", folder / "web/dir"});
    EXPECT_EQ(onFolder.status, 1);
    EXPECT_EQ(onFolder.err, "tavrix-report: cannot write " + folder / "web/dir" + ": it is not a regular file\n");
}

// Files of a user's named like a backup of the result or the report are
// never taken for a killed writer's leftovers.
TEST(TavrixReportOutput, UsersFilesBesideTheOutputStay) {
    const TestFolder folder;
    folder.MakeFolder("f");
    folder.Write("f/a.log", EventLine("Active", "t1"));
    folder.Write("f/.Result.skv.backup", "precious\n");
    folder.Write("f/.Result.skv.2026-1", "precious\n");
    folder.MakeFolder("web");
    folder.Write("web/.load.html.backup", "precious\n");
    // Both writers get their turn beside such files: the scan writes Result.skv into f, and the
    // report load.html into web.
    const ProgramRun scan = RunProgram(TAVRIX_SCAN_EXECUTABLE, {folder / "f"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    const ProgramRun report = Report({folder / "f/Result.skv", "-o", folder / "web/load.html"});
    EXPECT_EQ(report.status, 0) << report.err;
    for (const std::string name : {"f/.Result.skv.backup", "f/.Result.skv.2026-1", "web/.load.html.backup"}) {
        EXPECT_EQ(folder.Read(name), "precious\n") << name;
    }
    // The exact lists show both sides at once: the user's files are still there, and the programs
    // left nothing of their own but the output.
    EXPECT_EQ(folder.Entries("f"), (std::vector<std::string>{".Result.skv.2026-1", ".Result.skv.backup", "Result.skv", "a.log"}));
    EXPECT_EQ(folder.Entries("web"), (std::vector<std::string>{".load.html.backup", "load.html"}));
}

TEST(TavrixReport, StandardOutputThatCannotBeWrittenFails) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const TestFolder folder;
    folder.Write("r.skv", "'A;1;2;3\r\n");
    // A write to /dev/full fails as on a full disk. The failure may come only when the buffered
    // output is flushed at the end, and it must still turn into status 1.
    const ProgramRun run = Report({folder / "r.skv"}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavrix-report: cannot write to standard output: No space left on device\n");
}

// The names of sources and of the output are bytes, whatever their
// encoding, and each reaches the file system as it was given.
TEST(TavrixReport, FileNamesAreTakenAsBytes) {
    const TestFolder folder;
    // FF can occur nowhere in UTF-8, so a program that decoded its arguments before opening the
    // file could not find this name again.
    const std::string source = folder / "s\xff.skv";
    folder.Write("s\xff.skv", "'A;1;2;3\r\n");
    // The output is named in each of the three ways the option can be written, with bytes that are
    // no UTF-8 and with a valid two-byte character.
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
    // Names sort by the value of their bytes, so \xfe comes before \xff. A name that had been
    // converted on the way would appear here in another form.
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
        // The missing source gives the same message as the good one, so standard output is looked
        // at first. Help and version need it too and fail in the same way.
        const ProgramRun run = RunProgram(TAVRIX_REPORT_EXECUTABLE, args, ErrorsTo::Pipe, "", OutputTo::Closed);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tavrix-report: cannot write to standard output: Bad file descriptor\n");
    }
    const ProgramRun toFile =
        RunProgram(TAVRIX_REPORT_EXECUTABLE, {"--format=skv", "-o", folder / "out.skv", folder / "r.skv"},
                   ErrorsTo::Pipe, "", OutputTo::Closed);
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    // With descriptor 1 closed, the first file opened may receive that number. The exact content
    // shows that nothing meant for standard output ended up in the file.
    EXPECT_EQ(folder.Read("out.skv"), "'A;1;2;3\r\n");
}

// ---------------------------------------------------------------------------
// tavrix-scan --stdout --format.

ProgramRun Scan(const std::vector<std::string>& args) { return RunProgram(TAVRIX_SCAN_EXECUTABLE, args); }

TEST(TavrixScanFormat, SeveralFoldersCarryTheirFolderInCsvAndJson) {
    const TestFolder folder;
    WriteLogs(folder, "m1");
    folder.MakeFolder("m,2");
    // The comma in the folder's name and the equals sign at the start of the tag both need care in
    // csv, which the expected text below shows.
    folder.Write("m,2/x.log", EventLine("active", "=cmd"));
    const std::string m1 = folder / "m1/";
    const std::string m2 = folder / "m,2/";

    const ProgramRun one = Scan({"-q", "--stdout", "--format", "csv", m1});
    EXPECT_EQ(one.status, 0) << one.err;
    // A single folder brings no folder column, so the table is the same as the one the report
    // writes.
    EXPECT_EQ(one.out, "tag,inactive,active,acknowledged\nT1,0,2,1\nT2,1,1,0\nCAF\xc3\xa9,0,1,0\nX;'Y,0,1,0\n");

    // The missing folder stands between two good ones: the scan goes on to the next, writes both
    // tables and still ends with status 1.
    const ProgramRun both = Scan({"-q", "--stdout", "--format=csv", m1, folder / "missing", m2});
    EXPECT_EQ(both.status, 1);
    // The folder with the comma is put in quotes so that it stays one field. The tag =CMD gets an
    // apostrophe in front, which keeps a spreadsheet from taking it as a formula. In the json
    // below it stays without one.
    EXPECT_EQ(both.out, "folder,tag,inactive,active,acknowledged\n" + m1 + ",T1,0,2,1\n" + m1 + ",T2,1,1,0\n" + m1 +
                            ",CAF\xc3\xa9,0,1,0\n" + m1 + ",X;'Y,0,1,0\n\"" + m2 + "\",'=CMD,0,1,0\n");

    const ProgramRun json = Scan({"-q", "--stdout", "--format", "json", m1, folder / "missing", m2});
    EXPECT_EQ(json.status, 1);
    const std::vector<JsonRecord> records = test::ReadJsonWithPython(json.out);
    // Four tags come from m1 and one from the other folder. The missing folder gives no record at
    // all.
    ASSERT_EQ(records.size(), 5u) << json.out;
    EXPECT_EQ(records[0],
              (JsonRecord{{"folder", m1}, {"tag", "T1"}, {"inactive", "0"}, {"active", "2"}, {"acknowledged", "1"}}));
    EXPECT_EQ(records[4],
              (JsonRecord{{"folder", m2}, {"tag", "=CMD"}, {"inactive", "0"}, {"active", "1"}, {"acknowledged", "0"}}));

    const ProgramRun none = Scan({"-q", "--stdout", "--format", "json", folder / "missing"});
    EXPECT_EQ(none.status, 1);
    // Even when no folder could be scanned, the output is a complete JSON list, so a reader can
    // parse it and find it empty.
    EXPECT_EQ(none.out, "[]\n");

    const ProgramRun skv = Scan({"-q", "--stdout", "--format", "skv", m1, m2});
    // In skv the tables simply follow each other in argument order, with nothing to tell the
    // folders apart.
    EXPECT_EQ(skv.out, ScanWithCore(m1) + ScanWithCore(m2));
    // This folder had no result before, and --stdout must not create one.
    EXPECT_FALSE(folder.Exists("m,2/Result.skv"));
}

TEST(TavrixScanFormat, FormatIsOnlyForStandardOutput) {
    const TestFolder folder;
    // The first case has a valid format but lacks --stdout. The second asks for html, which only
    // the report can write, and the third for a format that neither program has.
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
