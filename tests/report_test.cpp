// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The report's core: merging counts, the strict result reader, the alarm-load
// figures, and the escaping of untrusted tag names in every output format.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


#include <gtest/gtest.h>

#include "formats/result_file.h"
#include "formats/result_reader.h"
#include "line/utf8.h"
#include "report/html_chart.h"
#include "report/html_text.h"
#include "report/invisible_characters.h"
#include "formats/table_text.h"
#include "report/report_html.h"
#include "report/report_kpis.h"
#include "report/report_style.h"
#include "report/source_dates.h"
#include "statistics/tag_table.h"
#include "child_process.h"
#include "json_read_back.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using formats::MergeResultText;
using test::TestFolder;

// Drives the counts table, its readers and its writers end to end and compares exact bytes or
// messages. Counts enter a TagTable through AddTagCounts, RecordTagEvent or the result reader;
// Dump turns the table back into text, so that one string compare covers names, order and counts
// together. For the page, ComputeKpis ranks the table first and FormatHtmlReport then takes the
// table and those figures side by side, so both must come from the same counts. The tests share
// constants but no table. Those that change the time zone or the current folder, which belong to
// the whole process, put them back.
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();

// Gives one line per tag in table order: an apostrophe, the name, then the INACTIVE, ACTIVE and
// ACKNOWLEDGED counts, ended by CR LF. Two equal dumps thus mean the same tags in the same order.
std::string Dump(const TagTable& table) { return FormatResult(table); }

// The names that try to break out of their place in each format.
const std::vector<std::string> kHostileNames = {
    "<SCRIPT>ALERT(1)</SCRIPT>",
    "\"><IMG SRC=X ONERROR=ALERT(1)>",
    "</SVG><SCRIPT>ALERT(2)</SCRIPT>",
    "'; DROP\" & <B>",
    "=HYPERLINK(\"HTTP://X\",\"Y\")",
    "+1+1",
    "-2",
    "@SUM(A1)",
    "\tTAB",
    "A,B",
    "\xFF\xFE BROKEN \xC3",
    "CTRL\x01\x1B[31m",
    "RTL\xE2\x80\xAEGNP.EXE",
    "",
};

// ---------------------------------------------------------------------------
// Merging: AddTagCounts.

TEST(AddTagCounts, AddsToKnownTagsAndAppendsNewOnesInOrder) {
    TagTable table;
    // B enters through a single event and must share its record with the counts added later: 0;1;0
    // plus 4;5;6 makes 4;6;6. A gets 1+10, 2+20 and 3+30, then one INACTIVE event more, which
    // gives 12;22;33. C is added with three zeros and still gets a record.
    table.RecordTagEvent(kActive, "B");
    table.AddTagCounts("A", 1, 2, 3);
    table.AddTagCounts("B", 4, 5, 6);
    table.AddTagCounts("C", 0, 0, 0);
    table.AddTagCounts("A", 10, 20, 30);
    table.RecordTagEvent(kInactive, "A");
    EXPECT_EQ(Dump(table), "'B;4;6;6\r\n'A;12;22;33\r\n'C;0;0;0\r\n");
    ASSERT_NE(table.Find("A"), nullptr);
    EXPECT_EQ(table.Find("a"), nullptr);  // names compare exactly
}

TEST(AddTagCounts, ManyTagsKeepTheirOrderThroughTheIndexGrowing) {
    // The first round appends 5000 records and the second must find each of them again; a name
    // lost while the index grows would be appended twice and push the size past 5000. The second
    // round adds 1 INACTIVE and 1 ACTIVE event, hence the counts 2 and 1 below.
    TagTable table;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5000; ++i) table.AddTagCounts("T" + std::to_string(i), 1, round, 0);
    }
    ASSERT_EQ(table.size(), 5000u);
    for (int i : {0, 1234, 4999}) {
        const cTagName& record = table.Records()[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.m_TagName, "T" + std::to_string(i));
        EXPECT_EQ(record.m_InactiveEvents, 2);
        EXPECT_EQ(record.m_ActiveEvents, 1);
    }
}

TEST(AddTagCounts, ASumPastTheLimitChangesNothing) {
    // A count of exactly 1 marks the sum that is to overflow: its starting value is the limit, the
    // others start at 5.
    struct Case {
        std::int32_t inactive, active, acked;
        const char* kind;
    };
    // In the last case all three sums would pass the limit: 5 + 2147483647 for INACTIVE,
    // 2147483647 + 1 for the other two. The error names INACTIVE, the first of them in column
    // order.
    for (const Case& c : {Case{1, 0, 0, "INACTIVE"}, Case{0, 1, 0, "ACTIVE"}, Case{0, 0, 1, "ACKNOWLEDGED"},
                          Case{kMost, 1, 1, "INACTIVE"}}) {
        SCOPED_TRACE(c.kind);
        TagTable table;
        table.AddTagCounts("T", c.inactive == 1 ? kMost : 5, c.active == 1 ? kMost : 5, c.acked == 1 ? kMost : 5);
        // Taken before the refused call, so that the compare after the catch shows a sum that was
        // stored in spite of the error.
        const std::string before = Dump(table);
        try {
            table.AddTagCounts("T", c.inactive, c.active, c.acked);
            ADD_FAILURE() << "no overflow";
        } catch (const std::overflow_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.kind), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("2,147,483,647"), std::string::npos) << error.what();
        }
        EXPECT_EQ(Dump(table), before);
    }
    TagTable table;
    table.AddTagCounts("T", kMost - 1, kMost, 0);
    table.AddTagCounts("T", 1, 0, kMost);  // exactly at the limit is fine
    EXPECT_EQ(Dump(table), "'T;2147483647;2147483647;2147483647\r\n");
    // A negative count is refused with another exception type than an overflow, and before a
    // record is made: the table still holds just "T".
    EXPECT_THROW(table.AddTagCounts("U", 0, -1, 0), std::invalid_argument);
    EXPECT_EQ(table.size(), 1u);
}

// ---------------------------------------------------------------------------
// The strict reader.

TEST(ResultReader, ReadsWhatAScanWritesBackToTheSameBytes) {
    // Names with ";" and "'", an empty name, 8-bit bytes, the largest counts.
    const std::string text =
        "'A;B;1;2;3\r\n"
        "';0;0;1\r\n"
        "'IT'S;;4;0;0\r\n"
        "'\xE4\xFF;2147483647;2147483647;2147483647\r\n"
        "';;;;1;1;1\r\n";
    // The counts are the last three fields, so the name is whatever stands between the first
    // apostrophe and the third semicolon from the end. "'A;B;1;2;3" gives the name "A;B", and
    // "';;;;1;1;1" gives ";;;", the fourth semicolon being the one that ends the name. This is why
    // a name needs no escaping in this format.
    TagTable table;
    EXPECT_EQ(MergeResultText(text, "r.skv", table), 5u);
    EXPECT_EQ(Dump(table), text);
    ASSERT_NE(table.Find("A;B"), nullptr);
    EXPECT_EQ(table.Find("A;B")->m_AckedEvents, 3);
    ASSERT_NE(table.Find(";;;"), nullptr);
    ASSERT_NE(table.Find("IT'S;"), nullptr);

    // An empty text is a valid result of no tags: it returns 0 and throws nothing, unlike a text
    // that holds an empty line.
    TagTable empty;
    EXPECT_EQ(MergeResultText("", "empty.skv", empty), 0u);
    EXPECT_TRUE(empty.empty());
}

TEST(ResultReader, MergesSourcesInArgumentOrder) {
    // A tag keeps the place of its first appearance over all sources. B stays first although the
    // second source lists it last, and its acknowledged count becomes 1 + 9 = 10; C and D are
    // appended as their sources bring them.
    TagTable table;
    MergeResultText("'B;1;1;1\r\n'A;1;0;0\r\n", "one", table);
    MergeResultText("'C;0;5;0\r\n'A;2;3;4\r\n'B;0;0;9\r\n", "two", table);
    MergeResultText("'D;7;0;0\r\n", "three", table);
    EXPECT_EQ(Dump(table), "'B;1;1;10\r\n'A;3;3;4\r\n'C;0;5;0\r\n'D;7;0;0\r\n");

    // A sum past the limit names the file and the line that would make it.
    try {
        // C already has 5 ACTIVE events, and 5 + 2147483643 = 2147483648 is one above the limit.
        // The line itself is well formed, so the failure belongs to the adding step and not to the
        // reading.
        MergeResultText("'E;0;0;1\r\n'C;0;2147483643;0\r\n", "four", table);
        FAIL() << "accepted";
    } catch (const formats::SourceFailure& failure) {
        EXPECT_EQ(failure.step(), formats::SourceFailure::Step::AddCounts);
        EXPECT_STREQ(failure.what(),
                     "Cannot add the counts of \"four\": line 2: the number of ACTIVE events of the tag 'C' would "
                     "pass 2,147,483,647");
    }
    // E, from the line before the refused one, stays in the table. Lines are added as they are
    // read and a failure takes none of them back, so whoever catches it holds a partly merged
    // table.
    EXPECT_EQ(Dump(table), "'B;1;1;10\r\n'A;3;3;4\r\n'C;0;5;0\r\n'D;7;0;0\r\n'E;0;0;1\r\n");
}

// One refused text: the name becomes part of the test's name, the line is the 1-based number that
// the message must give, and the reason is a piece of the message, not the whole of it.
struct BadText {
    const char* name;
    std::string text;
    int line;
    const char* reason;
};

// GoogleTest finds this function by the argument's namespace and prints a failing case by its
// name; without it the output would be a dump of the struct's raw bytes.
void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

// Needs no members: it ties BadText to TEST_P, whose body gets its case from GetParam.
class BadResultText : public testing::TestWithParam<BadText> {};

TEST_P(BadResultText, IsRefusedNamingFileLineAndReason) {
    const BadText& c = GetParam();
    TagTable table;
    try {
        // The path serves as a label for the message here, as the text is handed over directly and
        // no such file is written.
        MergeResultText(c.text, "/site/m1/Result.skv", table);
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("Cannot read the result file \"/site/m1/Result.skv\": line " + std::to_string(c.line) + " ", 0), 0u)
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

const std::string kGood = "'OK;1;2;3\r\n";

// Lines are split at LF, so a CR followed by other text lies inside its line. In "'A;1;2;3;" the
// last three fields are "2", "3" and an empty one, which is why the reason quotes "" and not the
// count 3. 2147483648 is the first value past the limit, and the value of twenty nines does not
// fit 64 bits either, so the range check must not rely on a wrapped number. The lambda's names
// must be unique and hold letters, digits or underscores, as GoogleTest builds test names from
// them.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadResultText,
    testing::Values(BadText{"NoLineEnd", "'A;1;2;3", 1, "does not end in CR LF"},
                    BadText{"LastLineWithoutEnd", kGood + "'A;1;2;3", 2, "does not end in CR LF"},
                    BadText{"LfOnly", kGood + kGood + "'A;1;2;3\n", 3, "ends in LF without CR"},
                    BadText{"EmptyLineLf", "\n", 1, "ends in LF without CR"},
                    BadText{"CrOnly", "'A;1;2;3\r'B;1;2;3\r\n", 1, "holds a CR inside"},
                    BadText{"EmptyLine", kGood + "\r\n", 2, "does not begin with an apostrophe"},
                    BadText{"NoApostrophe", "A;1;2;3\r\n", 1, "does not begin with an apostrophe"},
                    BadText{"SpaceFirst", " 'A;1;2;3\r\n", 1, "does not begin with an apostrophe"},
                    BadText{"TwoCounts", "'A;1;2\r\n", 1, "fewer than three counts"},
                    BadText{"NoCounts", "'A\r\n", 1, "fewer than three counts"},
                    BadText{"EmptyCount", "'A;1;2;\r\n", 1, "not a plain decimal number: \"\""},
                    BadText{"Letter", "'A;1;x;3\r\n", 1, "not a plain decimal number: \"x\""},
                    BadText{"LeadingZero", "'A;01;2;3\r\n", 1, "not a plain decimal number: \"01\""},
                    BadText{"Plus", "'A;+1;2;3\r\n", 1, "not a plain decimal number"},
                    BadText{"Minus", "'A;-1;2;3\r\n", 1, "not a plain decimal number"},
                    BadText{"Space", "'A;1;2 ;3\r\n", 1, "not a plain decimal number"},
                    BadText{"TrailingSemicolon", "'A;1;2;3;\r\n", 1, "not a plain decimal number: \"\""},
                    BadText{"PastTheLimit", "'A;1;2147483648;3\r\n", 1, "above 2,147,483,647: 2147483648"},
                    BadText{"FarPastTheLimit", "'A;1;2;99999999999999999999\r\n", 1, "above 2,147,483,647"}),
    [](const testing::TestParamInfo<BadText>& info) { return std::string(info.param.name); });

TEST(ResultReader, FilesThatCannotBeReadNameThePathAndTheReason) {
    const TestFolder folder;
    folder.Write("Result.skv", "'A;1;2;3\r\n");
    TagTable table;
    EXPECT_EQ(formats::MergeResultFile(folder / "Result.skv", table), 1u);
    EXPECT_EQ(Dump(table), "'A;1;2;3\r\n");

    struct Case {
        std::string path;
        const char* reason;
    };
    // One table serves the good file and the three refused ones, so the dump at the end shows that
    // a source that cannot be opened or read leaves earlier counts alone. The first two reasons
    // are the system's own error texts; /dev/null opens without an error and is refused for its
    // file type.
    for (const Case& c : {Case{folder / "missing.skv", "No such file or directory"},
                          Case{folder.Path(), "Is a directory"},
                          Case{"/dev/null", "it is neither a regular file nor a pipe"}}) {
        try {
            formats::MergeResultFile(c.path, table);
            ADD_FAILURE() << c.path << " accepted";
        } catch (const std::runtime_error& error) {
            // Compares the whole message: no line number may appear when the failure concerns the
            // file and not a line in it.
            EXPECT_EQ(std::string(error.what()), "Cannot read the result file \"" + c.path + "\": " + c.reason);
        }
    }
    EXPECT_EQ(Dump(table), "'A;1;2;3\r\n");
}

// A result file is read a block at a time, and a line is held only while it
// can still be one as a scan writes it: a scan bounds a tag by its memory
// alone, so a line of any length with an apostrophe first and no CR inside
// is read whole, while a sparse file of a terabyte or an endless pipe of
// zeros is refused at once, and an endless line ends in a clear error when
// memory runs out. Each case runs in a child whose address space is limited
// to 256 MiB (but under AddressSanitizer, whose shadow memory alone takes
// more, where the endless line is left out).
TEST(ResultReader, LineIsHeldOnlyWhileItCanBeAsAScanWritesIt) {
    const TestFolder folder;
    // 5 * 2^20 = 5,242,880 characters, far more than a tag name in ordinary logs but well inside
    // the memory limit set below.
    const std::string longName(std::size_t{5} << 20, 'N');
    // The long name stands between two short lines, so the child can check that the line after it
    // is read too: three records, the long one second.
    folder.Write("long.skv", "'A;1;2;3\r\n'" + longName + ";1;2;3\r\n'B;1;2;3\r\n");
    folder.Write("long-without-end.skv", "'A;1;2;3\r\n'" + longName);
    // The good first line shows that the first character is checked at the start of a later line
    // as well, not just at the start of the file.
    folder.Write("no-apostrophe.skv", "'A;1;2;3\r\n" + longName + ";1;2;3\r\n");
    folder.Write("cr-inside.skv", "'" + longName + "\r" + longName + ";1;2;3\r\n");
    {
        const int fd = open((folder / "sparse.skv").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length to 2^40 bytes without writing data, so the file takes next to no room
        // and reads as zeros. It holds no line end at all: a reader that looked for the LF before
        // checking the first byte would have to go through the whole terabyte.
        ASSERT_EQ(ftruncate(fd, off_t{1} << 40), 0);
        close(fd);
    }
    // Endless pipes, each written by a process of its own: the readers below
    // are forked, and a fork beside a running thread may inherit a lock that
    // thread held (AddressSanitizer's allocator's, say) and hang. A writer
    // stops when its reader goes, with EPIPE rather than the signal.
    const auto endlessPipe = [](const char* first, char rest, int& readEnd) {
        int ends[2];
        // A failed pipe and a failed fork both come back as -1, which the callers' assertions on
        // the process number catch.
        if (pipe2(ends, O_CLOEXEC) != 0) return pid_t{-1};
        // Empties the stdio buffers before the fork, or the child would hold a copy of output that
        // is still waiting to be written.
        std::fflush(nullptr);
        const pid_t writer = fork();
        if (writer == 0) {
            signal(SIGPIPE, SIG_IGN);
            // No read end of another pipe stays open here, or its writer would wait for ever.
            for (int fd = 3; fd < 1024; ++fd) {
                // Keeps just the write end. The child's copy of its own read end must go too: as
                // long as one reader exists, a write to the full pipe blocks instead of failing,
                // and the process would not end.
                if (fd != ends[1]) close(fd);
            }
            static char block[1 << 16];
            std::memset(block, rest, sizeof block);
            // Sends the start of the line, such as the apostrophe that makes it look valid. With
            // an empty start this writes 0 bytes and returns 0, which is no failure.
            if (write(ends[1], first, std::strlen(first)) < 0) _exit(0);
            // Blocks while the pipe is full, so the writer runs no faster than its reader. Once
            // the last read end is closed the write returns -1 and the loop ends.
            while (write(ends[1], block, sizeof block) > 0) {
            }
            // The child is a copy of the test process: _exit ends it here without running exit
            // handlers or destructors, and it must not return into the test.
            _exit(0);
        }
        // Leaves the writing to the child alone; the parent holds the read end, which keeps the
        // pipe alive until the test closes it.
        close(ends[1]);
        readEnd = ends[0];
        return writer;
    };
    int zeros = -1;
    int endlessLine = -1;
    const pid_t zeroWriter = endlessPipe("", '\0', zeros);
    ASSERT_GT(zeroWriter, 0);
    // Process number 0 stands for "no such writer": the case is then not added below, and there is
    // nothing to close or wait for at the end.
    const pid_t lineWriter = test::BuiltWithAddressSanitizer() ? pid_t{0} : endlessPipe("'", 'N', endlessLine);
    ASSERT_GE(lineWriter, 0);
    // The readers are forked and do not call exec, so O_CLOEXEC does not close the descriptor for
    // them. "self" then means the child, in which the same number names the same pipe.
    const std::string zerosPath = "/proc/self/fd/" + std::to_string(zeros);
    const std::string linePath = "/proc/self/fd/" + std::to_string(endlessLine);

    struct Case {
        std::string path;
        std::string message;  // empty: read whole
    };
    const std::string prefix = "Cannot read the result file \"";
    std::vector<Case> cases = {
        {folder / "long.skv", ""},
        {folder / "long-without-end.skv", prefix + folder / "long-without-end.skv" + "\": line 2 does not end in CR LF"},
        {folder / "no-apostrophe.skv",
         prefix + folder / "no-apostrophe.skv" + "\": line 2 does not begin with an apostrophe"},
        {folder / "cr-inside.skv", prefix + folder / "cr-inside.skv" + "\": line 1 holds a CR inside"},
        {folder / "sparse.skv", prefix + folder / "sparse.skv" + "\": line 1 does not begin with an apostrophe"},
        {zerosPath, prefix + zerosPath + "\": line 1 does not begin with an apostrophe"},
    };
    // The line begins with an apostrophe and holds neither CR nor LF, so no rule of the format can
    // refuse it. It grows until the address space limit makes an allocation fail, and that must
    // arrive as an ordinary error with the line number.
    if (lineWriter != 0) cases.push_back({linePath, prefix + linePath + "\": out of memory at line 1"});
    for (const Case& c : cases) {
        // Carries the child's verdict to the parent, as a failed expectation inside the child
        // would be lost with that process.
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // 256 * 2^20 = 268,435,456 bytes as both the soft and the hard limit. It is set after
            // the fork, so it binds this child and leaves the test process as it was.
            const rlimit memory{rlim_t{256} << 20, rlim_t{256} << 20};
            if (!test::BuiltWithAddressSanitizer()) setrlimit(RLIMIT_AS, &memory);
            std::string message = "read whole";
            try {
                TagTable table;
                formats::MergeResultFile(c.path, table);
                // Checks the content here, where the table exists; the parent sees no more than
                // the message. The second record must be the 5 MiB name, unshortened.
                if (table.size() != 3 || table.Records()[1].m_TagName != longName) message = "read wrong";
            } catch (const std::exception& error) {
                message = error.what();
            }
            // Exit status 2 tells a verdict that could not be sent from one that was, so the
            // parent does not mistake an empty message for a result.
            if (write(report[1], message.data(), message.size()) < 0) _exit(2);
            _exit(0);
        }
        // Must come before the read loop: with a write end still open in the parent, read would
        // not report the end of the data and the loop would hang.
        close(report[1]);
        std::string message;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(report[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(got));
        close(report[0]);
        int status = 0;
        // Waits after the pipe has been read to its end, so the child cannot be stuck on a full
        // pipe while the parent waits for it.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that was killed by a signal, for instance for using too much memory, fails here
        // even if it had sent a message before.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << ": " << status;
        EXPECT_EQ(message, c.message.empty() ? "read whole" : c.message) << c.path;
    }
    // Closing the last read end is what makes the writer's next write fail and its process end.
    // Waiting for it first would block for ever.
    close(zeros);
    int status = 0;
    EXPECT_EQ(waitpid(zeroWriter, &status, 0), zeroWriter);
    if (lineWriter != 0) {
        close(endlessLine);
        EXPECT_EQ(waitpid(lineWriter, &status, 0), lineWriter);
    }
}

// ---------------------------------------------------------------------------
// The alarm-load figures.

// Inactive, active, acknowledged per tag, in order of first appearance:
//   A 2 10 1   D 1 10 0 (ties with A, comes later)   B 0 5 0   C 3 0 2
//   E 4 3 3    F 0 0 1  T1..T11 1 1 1
// ACTIVE in all: 10+10+5+3+11 = 39; the top 10 are A D B E T1..T6 with 34.
// Never acknowledged: D (10) and B (5). More ACTIVE than INACTIVE: D (+9),
// A (+8), B (+5).
TEST(ReportKpis, HandComputedTable) {
    TagTable table;
    table.AddTagCounts("A", 2, 10, 1);
    table.AddTagCounts("D", 1, 10, 0);
    table.AddTagCounts("B", 0, 5, 0);
    table.AddTagCounts("C", 3, 0, 2);
    table.AddTagCounts("E", 4, 3, 3);
    table.AddTagCounts("F", 0, 0, 1);
    for (int i = 1; i <= 11; ++i) table.AddTagCounts("T" + std::to_string(i), 1, 1, 1);

    const auto names = [](const std::vector<report::RankedTag>& ranked) {
        std::string joined;
        for (const report::RankedTag& tag : ranked) joined += tag.record->m_TagName + " ";
        return joined;
    };
    // Asks for 12 ranked tags and at most 2 rows in each of the other lists. The INACTIVE total is
    // 2+1+0+3+4+0+11 = 21, the ACKNOWLEDGED one 1+0+0+2+3+1+11 = 18.
    const report::ReportKpis kpis = report::ComputeKpis(table, 12, 2);
    EXPECT_EQ(kpis.tags, 17u);
    EXPECT_EQ(kpis.inactiveEvents, 21u);
    EXPECT_EQ(kpis.activeEvents, 39u);
    EXPECT_EQ(kpis.ackedEvents, 18u);
    // Equal counts keep the order of first appearance: A before D with 10 each, and T1 to T8 as
    // they were added with 1 each.
    EXPECT_EQ(names(kpis.top), "A D B E T1 T2 T3 T4 T5 T6 T7 T8 ");
    EXPECT_EQ(kpis.top[1].position, 1u);
    // The ten largest are 10+10+5+3 and six times 1, which is 34, although the ranked list here
    // holds 12 tags: the figure does not follow the length of the list.
    EXPECT_EQ(kpis.top10ActiveEvents, 34u);
    EXPECT_DOUBLE_EQ(kpis.top10Share, 34.0 / 39.0);
    EXPECT_EQ(kpis.neverAckedCount, 2u);
    EXPECT_EQ(names(kpis.neverAcked), "D B ");
    // The count covers all three tags while the list next to it is cut, so a page can say "the
    // first 2 of 3". The list is ordered by the surplus of ACTIVE over INACTIVE events, which puts
    // D (+9) before A (+8).
    EXPECT_EQ(kpis.moreActiveCount, 3u);
    EXPECT_EQ(names(kpis.moreActive), "D A ");  // cut at the list limit of 2

    // A short top list still has the share of the top 10; tags that never
    // went active are not ranked at all.
    const report::ReportKpis shortTop = report::ComputeKpis(table, 1, 100);
    EXPECT_EQ(names(shortTop.top), "A ");
    EXPECT_DOUBLE_EQ(shortTop.top10Share, 34.0 / 39.0);
    EXPECT_EQ(names(shortTop.moreActive), "D A B ");
    // A limit above the number of tags is no error. Of the 17 tags C and F have no ACTIVE event,
    // which leaves 15.
    EXPECT_EQ(report::ComputeKpis(table, 1000, 100).top.size(), 15u);

    TagTable quiet;
    // No ACTIVE event in the whole table: the share must be 0.0 and not the result of dividing
    // zero by zero.
    quiet.AddTagCounts("Q", 3, 0, 1);
    const report::ReportKpis none = report::ComputeKpis(quiet, 20, 100);
    EXPECT_TRUE(none.top.empty());
    EXPECT_EQ(none.top10Share, 0.0);
    EXPECT_EQ(none.moreActiveCount, 0u);
}

// ---------------------------------------------------------------------------
// CSV and JSON.

TEST(CsvOutput, QuotesWhereNeededAndGuardsFormulas) {
    struct Case {
        std::string name;
        std::string field;
    };
    // Two steps make a field. A name that begins with =, +, -, @ or a tab gets an apostrophe in
    // front, and so does one that begins with an apostrophe, which keeps 'X and a guarded name
    // apart. Then a comma, a quote or a control byte puts the field in quotes with inner quotes
    // doubled: =A,"B" becomes '=A,"B" and then "'=A,""B""". Names that hold a NUL are built with
    // an explicit length, since a plain literal would end at that byte.
    for (const Case& c : {Case{"PUMP_1", "PUMP_1"}, Case{"A,B", "\"A,B\""}, Case{"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
                          Case{"=1+1", "'=1+1"}, Case{"+1", "'+1"}, Case{"-1", "'-1"}, Case{"@A", "'@A"},
                          Case{"\tX", "\"'\tX\""}, Case{"'X", "''X"}, Case{"=A,\"B\"", "\"'=A,\"\"B\"\"\""},
                          Case{"A=1", "A=1"}, Case{"A\rB", "\"A\rB\""}, Case{"\xFF\xFE", "\xFF\xFE"}, Case{"", ""},
                          // Every other control byte is quoted too, NUL among them.
                          Case{std::string("A\0B", 3), std::string("\"A\0B\"", 5)}, Case{"A\tB", "\"A\tB\""},
                          Case{"X\x1b[31m", "\"X\x1b[31m\""}, Case{"X\x01", "\"X\x01\""}, Case{"X\x7f", "\"X\x7f\""},
                          Case{"\x1f", "\"\x1f\""}, Case{"\t", "\"'\t\""}, Case{"X\x80 ", "X\x80 "}}) {
        std::string out;
        formats::AppendCsvField(out, c.name);
        EXPECT_EQ(out, c.field) << testing::PrintToString(c.name);
    }
    TagTable table;
    table.AddTagCounts("=X", 1, 2, 3);
    table.AddTagCounts("Y;Z", 0, 0, 12);
    // The comma is the separator, so the semicolon in "Y;Z" needs no quotes. Records end in LF,
    // not in the CR LF of the result file.
    EXPECT_EQ(formats::FormatCsv(table), "tag,inactive,active,acknowledged\n'=X,1,2,3\nY;Z,0,0,12\n");
    TagTable empty;
    EXPECT_EQ(formats::FormatCsv(empty), "tag,inactive,active,acknowledged\n");
    // The header and the records are made by separate calls and must agree: the header with a
    // folder column goes with a folder passed to AppendCsvRecords. The folder is repeated on each
    // record and quoted by the same rules, here for its comma.
    std::string withFolder = formats::CsvHeader(true);
    const std::string folder = "/m1/logs,a/";
    formats::AppendCsvRecords(withFolder, table, &folder);
    EXPECT_EQ(withFolder, "folder,tag,inactive,active,acknowledged\n\"/m1/logs,a/\",'=X,1,2,3\n\"/m1/logs,a/\",Y;Z,0,0,12\n");
}

// Turns two hex digits at a time into one byte, so "C3FF" gives the bytes C3 and FF. A single
// digit left over at the end is ignored.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

TEST(JsonOutput, EveryNameComesBackThroughPythonsParser) {
    TagTable table;
    std::vector<std::string> names = kHostileNames;
    // Literals such as "\xC3\x9C" "BER" are split because a hex escape takes in as many hex digits
    // as follow, and B and E are hex digits too. The last name is the three-byte form of the
    // surrogate U+D800, which strict UTF-8 does not allow.
    names.insert(names.end(), {"BACK\\SLASH", "NEW\nLINE", std::string("NUL\0BYTE", 8), "\xC3\x9C" "BER", "\xED\xA0\x80"});
    std::int32_t n = 0;
    // The increment after the comma runs once the call is done, so the tag at index i gets the
    // counts i, i+1 and i+2. These tie a record read back to its place in the list.
    for (const std::string& name : names) table.AddTagCounts(name, n, n + 1, n + 2), ++n;

    // Strict UTF-8 puts U+FFFD for each broken byte; the default reads such a
    // name as Windows-1252. Either way "tag_hex" keeps the bytes.
    for (const char* encodingName : {"utf-8", "auto"}) {
        SCOPED_TRACE(encodingName);
        const formats::NameEncoding encoding = formats::NameEncoding::Named(encodingName).value();
        const std::vector<test::JsonRecord> array = test::ReadJsonWithPython(formats::FormatJson(table, encoding));
        ASSERT_EQ(array.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(testing::PrintToString(names[i]));
            test::JsonRecord object = array[i];
            const std::string tag = object["tag"];
            // A valid name must come back unchanged under both encodings and without a hex field;
            // the choice of encoding matters for broken names alone.
            if (IsValidUtf8(names[i])) {
                EXPECT_EQ(tag, names[i]);
                EXPECT_FALSE(object.count("tag_hex"));
            } else {
                EXPECT_EQ(FromHex(object["tag_hex"]), names[i]);
                std::string windows1252;
                formats::AppendWindows1252(windows1252, names[i]);
                if (encoding.kind() == formats::NameEncoding::Kind::Utf8) {
                    EXPECT_NE(tag.find("\xEF\xBF\xBD"), std::string::npos) << tag;
                } else {
                    EXPECT_EQ(tag, windows1252);
                }
            }
            EXPECT_EQ(object["inactive"], std::to_string(i));
            EXPECT_EQ(object["active"], std::to_string(i + 1));
            EXPECT_EQ(object["acknowledged"], std::to_string(i + 2));
            // Four fields are the tag and its three counts; the fifth is the hex field of a name
            // that is not valid UTF-8.
            EXPECT_EQ(object.size(), IsValidUtf8(names[i]) ? 4u : 5u);
        }
    }

    // The folder field, as tavrix-scan writes it for several folders.
    std::string several = "[";
    // The caller writes the brackets, and the same flag goes through both calls, so that the
    // records of two folders must join into a single array that the parser accepts.
    bool first = true;
    const std::string folderA = "/a/";
    const std::string folderB = "/b\xFF/";
    formats::AppendJsonRecords(several, table, first, &folderA);
    formats::AppendJsonRecords(several, table, first, &folderB);
    several += "\n]\n";
    std::vector<test::JsonRecord> both = test::ReadJsonWithPython(several);
    // The second folder's records follow the first folder's, so its first one stands at index
    // names.size(). Its path holds the byte FF, which is why it is read from the hex field.
    ASSERT_EQ(both.size(), 2 * names.size());
    EXPECT_EQ(both[0]["folder"], "/a/");
    EXPECT_EQ(FromHex(both[names.size()]["folder_hex"]), folderB);
}

// ---------------------------------------------------------------------------
// HTML.

TEST(HtmlOutput, NamesAddNoMarkupAndShowEveryByte) {
    struct Case {
        std::string name;
        std::string html;
    };
    for (const Case& c : {
             Case{"<SCRIPT>", "&lt;SCRIPT&gt;"},
             Case{"\"><IMG ONERROR=X>", "&quot;&gt;&lt;IMG ONERROR=X&gt;"},
             Case{"</SVG>", "&lt;/SVG&gt;"},
             Case{"A&AMP;'B", "A&amp;AMP;&#39;B"},
             Case{"\xFF" "A\xC3", "<span class=\"x\">\\xFF</span>A<span class=\"x\">\\xC3</span>"},
             Case{"\x01\x7F", "<span class=\"x\">\\x01</span><span class=\"x\">\\x7F</span>"},
             Case{std::string("\0", 1), "<span class=\"x\">\\x00</span>"},
             Case{"A\xE2\x80\xAE" "B", "A<span class=\"x\">U+202E</span>B"},
             Case{"\xC2\x85", "<span class=\"x\">U+0085</span>"},
             Case{"\xC3\x9C" "BER \xE2\x82\xAC", "\xC3\x9C" "BER \xE2\x82\xAC"},
             Case{"", "<span class=\"e\">(empty name)</span>"},
             // Invisible and look-alike characters, each between two letters.
             Case{"A\xE2\x80\x8B" "B", "A<span class=\"x\">U+200B</span>B"},      // zero width space
             Case{"A\xD8\x9C" "B", "A<span class=\"x\">U+061C</span>B"},          // Arabic letter mark
             Case{"A\xE2\x81\xA0" "B", "A<span class=\"x\">U+2060</span>B"},      // word joiner
             Case{"A\xE2\x80\xA8" "B", "A<span class=\"x\">U+2028</span>B"},      // line separator
             Case{"A\xE2\x80\xA9" "B", "A<span class=\"x\">U+2029</span>B"},      // paragraph separator
             Case{"A\xC2\xAD" "B", "A<span class=\"x\">U+00AD</span>B"},          // soft hyphen
             Case{"A\xE1\xA0\x8E" "B", "A<span class=\"x\">U+180E</span>B"},      // Mongolian vowel separator
             Case{"A\xEF\xB8\x8F" "B", "A<span class=\"x\">U+FE0F</span>B"},      // variation selector 16
             Case{"A\xF3\xA0\x80\x81" "B", "A<span class=\"x\">U+E0001</span>B"},  // language tag
             Case{"A\xEF\xBB\xBF" "B", "A<span class=\"x\">U+FEFF</span>B"},      // byte order mark
             // Visible neighbours of those stay as they are.
             Case{"A\xC2\xAC\xC2\xAE\xE2\x80\x90\xE1\xA0\x90\xEF\xB8\x90", "A\xC2\xAC\xC2\xAE\xE2\x80\x90\xE1\xA0\x90\xEF\xB8\x90"},
             Case{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
         }) {
        std::string out;
        report::AppendHtmlName(out, c.name);
        EXPECT_EQ(out, c.html) << testing::PrintToString(c.name);
    }
}

TEST(HtmlOutput, InvisibleCharactersAreThoseOfTheUnicodeDatabase) {
    struct Case {
        char32_t point;
        bool invisible;
    };
    // The pairs sit on both sides of a range's edge, such as 200A and 200B or 206F and 2070, where
    // a table that is off by one would show. Code point 0 is not invisible in this sense;
    // AppendHtmlName shows control bytes by another rule.
    for (const Case& c : {Case{U'A', false}, Case{0, false}, Case{0xAC, false}, Case{0xAD, true}, Case{0xAE, false},
                          Case{0x061C, true}, Case{0x180E, true}, Case{0x200A, false}, Case{0x200B, true},
                          Case{0x200F, true}, Case{0x2010, false}, Case{0x2028, true}, Case{0x202E, true},
                          Case{0x202F, false}, Case{0x2060, true}, Case{0x206F, true}, Case{0x2070, false},
                          Case{0xFE0F, true}, Case{0xFEFF, true}, Case{0xFFFD, false}, Case{0x1D173, true},
                          Case{0xE0000, true}, Case{0xE0001, true}, Case{0xE0FFF, true}, Case{0xE1000, false},
                          Case{0x10FFFF, false}}) {
        // The cast gives the stream a plain number: since C++20 a narrow stream no longer accepts
        // a char32_t.
        EXPECT_EQ(report::IsInvisibleCharacter(c.point), c.invisible) << std::hex << static_cast<std::uint32_t>(c.point);
    }
}

TEST(HtmlOutput, LabelsAreTextCutAfterTheirCharacters) {
    struct Case {
        std::string name;
        std::size_t most;
        std::string label;
    };
    // The limit counts characters of the name, not bytes and not the text they turn into. In the
    // fourth case the broken byte, U+200B and A are the three allowed, and the ellipsis stands for
    // B. An escaped "&lt;" counts as one as well. The text for an empty name is not cut, although
    // it is longer than the limit of 5. No spans appear, since labels are plain text.
    for (const Case& c : {Case{"PUMP", 4, "PUMP"}, Case{"PUMP_1", 4, "PUMP\u2026"}, Case{"<A>&", 2, "&lt;A\u2026"},
                          Case{"\xFF\xE2\x80\x8B" "AB", 3, "\\xFFU+200BA\u2026"}, Case{"\xC3\x9C" "B", 1, "\xC3\x9C\u2026"},
                          Case{"", 5, "(empty name)"}}) {
        std::string out;
        report::AppendHtmlLabel(out, c.name, c.most);
        EXPECT_EQ(out, c.label) << testing::PrintToString(c.name);
    }
}

TEST(HtmlChart, AxisTicksAreRoundAndReachTheMost) {
    struct Case {
        std::uint64_t most;
        std::vector<std::uint64_t> ticks;
    };
    // For 7 a step of 1 would need seven intervals, so the step is 2 and the axis ends at 8. For
    // 10001 a step of 2000 would need six, so it becomes 5000. A maximum of 0 still gets the axis
    // 0 to 1, which keeps the bar lengths free of a division by zero.
    for (const Case& c : {Case{0, {0, 1}}, Case{1, {0, 1}}, Case{3, {0, 1, 2, 3}}, Case{5, {0, 1, 2, 3, 4, 5}},
                          Case{7, {0, 2, 4, 6, 8}}, Case{20, {0, 5, 10, 15, 20}}, Case{21, {0, 5, 10, 15, 20, 25}},
                          Case{9169, {0, 2000, 4000, 6000, 8000, 10000}}, Case{10001, {0, 5000, 10000, 15000}},
                          Case{2147483647, {0, 500000000, 1000000000, 1500000000, 2000000000, 2500000000}}}) {
        EXPECT_EQ(report::AxisTicks(c.most), c.ticks) << c.most;
    }
    // Every maximum up to 100,000: a step of 1, 2 or 5 times a power of ten,
    // at most five intervals, the last tick the first multiple at or above it.
    for (std::uint64_t most = 1; most <= 100000; ++most) {
        const std::vector<std::uint64_t> ticks = report::AxisTicks(most);
        ASSERT_GE(ticks.size(), 2u);
        ASSERT_LE(ticks.size(), 6u);
        const std::uint64_t step = ticks[1];
        // Stripping the trailing zeros leaves the leading digit of a round step: 2000 becomes 2.
        std::uint64_t mantissa = step;
        while (mantissa % 10 == 0) mantissa /= 10;
        ASSERT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << most;
        for (std::size_t i = 0; i < ticks.size(); ++i) ASSERT_EQ(ticks[i], i * step) << most;
        ASSERT_GE(ticks.back(), most);
        // The tick before the last lies below the maximum, so the axis is not one interval longer
        // than it has to be.
        ASSERT_LT(ticks.back() - step, most);
    }
}

// The markup that the page itself writes: anything more came from a name.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // The search goes on one character after each hit, so overlapping hits count separately. The
    // markup searched for here cannot overlap itself, so this makes no difference to the tests.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(HtmlOutput, HostileNamesStayInertInEveryPartOfThePage) {
    TagTable table;
    // Each name gets a different number of ACTIVE events and neither INACTIVE nor acknowledged
    // ones, which puts it in the never-acknowledged and the more-active list as well as in the top
    // table.
    std::int32_t n = 1;
    for (const std::string& name : kHostileNames) table.AddTagCounts(name, 0, n++, 0);
    const std::string longName(100 * 1024, 'L');
    // With 1000 events the long name ranks first, so it is sure to get a bar and a label in the
    // chart.
    table.AddTagCounts(longName, 0, 1000, 0);
    const report::ReportKpis kpis = report::ComputeKpis(table, 20, 100);
    const std::vector<report::ReportSource> sources = {
        {"/logs/<SCRIPT>/", report::ReportSource::Kind::Folder, 2, 40, 15}};
    const std::string page = report::FormatHtmlReport(sources, table, kpis, 20, "1.00");

    // The hostile names are in capitals and the page's own markup is in small letters, so
    // "<SCRIPT" or "</SVG" could come from a name alone. The single svg element counted below is
    // the chart.
    EXPECT_EQ(page.find("<SCRIPT"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<IMG"), std::string::npos);
    EXPECT_EQ(page.find("</SVG"), std::string::npos);
    EXPECT_EQ(Count(page, "<svg"), 1u);
    EXPECT_EQ(Count(page, "</svg>"), 1u);
    EXPECT_EQ(page.find('\x01'), std::string::npos);
    EXPECT_EQ(page.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_TRUE(IsValidUtf8(page));
    // No attribute value is opened by a name: every '"' in the page is markup.
    EXPECT_EQ(page.find("\"><IMG"), std::string::npos);

    // Each name in full in the top table, the never-acknowledged list, the
    // more-active list and the full table, and a short one in its bar's
    // tooltip too; the chart's labels cut names.
    std::string escaped;
    // Searches for the escaped form, made by the same function that the page's tables are held to,
    // because the raw name must not occur.
    report::AppendHtmlName(escaped, "</SVG><SCRIPT>ALERT(2)</SCRIPT>");
    EXPECT_EQ(Count(page, escaped), 5u);
    EXPECT_EQ(Count(page, longName), 4u);
    EXPECT_NE(page.find("<text class=\"label\""), std::string::npos);
    // The chart's label keeps 18 characters of the name and ends in an ellipsis.
    EXPECT_NE(page.find(std::string(18, 'L') + "\u2026</text>"), std::string::npos);
}

TEST(HtmlOutput, TheListsAreBoundedAndThePageSaysWhere) {
    TagTable table;
    for (int i = 0; i < 250; ++i) table.AddTagCounts("T" + std::to_string(i), 0, 1 + i % 7, 0);
    // Four different limits, each below the number of rows on offer, so a section that used
    // another section's limit would show a wrong count.
    report::HtmlLimits limits;
    limits.chartBars = 12;
    limits.listRows = 30;
    limits.fullTableRows = 40;
    limits.sourceRows = 1;
    // The list limit is given to ComputeKpis as well as to the page: the lists are already cut
    // there, while the full count of 250 stays beside them for the sentence "The first 30 of 250".
    const report::ReportKpis kpis = report::ComputeKpis(table, 25, limits.listRows);
    const std::vector<report::ReportSource> sources(3, report::ReportSource{"r.skv", report::ReportSource::Kind::ResultFile, 0, 250, 250});
    const std::string page = report::FormatHtmlReport(sources, table, kpis, 25, "1.00", limits);

    // The chart has its own limit of 12 and draws fewer bars than the 25 rows of the top table.
    EXPECT_EQ(Count(page, "<rect class=\"bar\""), 12u);
    EXPECT_NE(page.find("The chart shows the first 12 of them."), std::string::npos);
    EXPECT_NE(page.find("The table holds 250 tags; this page lists the first 40"), std::string::npos);
    EXPECT_NE(page.find("The first 30 of 250, most ACTIVE events first"), std::string::npos);
    EXPECT_NE(page.find("The first 1 of 3 sources"), std::string::npos);
    // 3 + 25 + 30 + 30 + 40 rows with a rank cell: sources, top, two lists, all.
    EXPECT_EQ(Count(page, "<tr><td class=\"rank\">"), 1u + 25 + 30 + 30 + 40);
    // 250 tags of 1 to 7 ACTIVE events: 36 of each of 1 to 5, 35 of 6 and 7.
    EXPECT_NE(page.find("The 10 tags with the most ACTIVE events make <strong>7.0\u00A0%</strong> of all 995 ACTIVE"),
              std::string::npos);
}

// Every <th> with a scope, every table with a caption, the chart with its
// own title and description.
TEST(HtmlOutput, TablesAndTheChartSayWhatTheyHold) {
    TagTable table;
    // The remainders mix the counts so that each list has rows: every fourth tag is never
    // acknowledged, and ACTIVE counts run from 1 to 5. T4 is the first tag with 5, so it wins the
    // tie for the highest bar.
    for (int i = 0; i < 30; ++i) table.AddTagCounts("T" + std::to_string(i), i % 3, 1 + i % 5, i % 4);
    const report::ReportKpis kpis = report::ComputeKpis(table, 20, 100);
    const std::vector<report::ReportSource> sources = {{"/a/", report::ReportSource::Kind::Folder, 2, 40, 30}};
    const std::string page = report::FormatHtmlReport(sources, table, kpis, 20, "1.00");

    EXPECT_EQ(Count(page, "<table"), 6u);  // facts, sources, top, two lists, all
    EXPECT_EQ(Count(page, "<caption>"), Count(page, "<table"));
    EXPECT_EQ(Count(page, "<th>"), 0u);
    EXPECT_GT(Count(page, "<th "), 6u * 3);
    // The column and row headings together must make up all headings, which leaves none without a
    // scope or with some other one.
    EXPECT_EQ(Count(page, "<th scope=\"col\"") + Count(page, "<th scope=\"row\""), Count(page, "<th "));
    EXPECT_EQ(Count(page, "<th scope=\"row\""), 7u);
    EXPECT_NE(page.find("aria-labelledby=\"pareto-title\" aria-describedby=\"pareto-desc\">\n<title id=\"pareto-title\">"),
              std::string::npos);
    // Axis from 0 to the first round tick at or above the most, 5 events.
    EXPECT_NE(page.find("<desc id=\"pareto-desc\">Bars: the ACTIVE events of each tag, most first, on an axis from 0 to 5."),
              std::string::npos);
    EXPECT_NE(page.find("The highest bar is T4 with 5 events"), std::string::npos);
    EXPECT_NE(page.find("in the table \u201CTop 20 tags by ACTIVE events\u201D (id top-tags)"), std::string::npos);
    EXPECT_NE(page.find("<table id=\"top-tags\""), std::string::npos);

    // Sections of the report's other writers go first in the page's body.
    const std::string withAlarms =
        report::FormatHtmlReport(sources, table, kpis, 20, "1.00", {}, "<section id=\"other\"></section>\n");
    // The extra sections are put in as ready markup, unescaped, so the writer that makes them has
    // to escape its own names.
    EXPECT_NE(withAlarms.find("</header>\n<main>\n<section id=\"other\"></section>\n<section id=\"summary\">"),
              std::string::npos);

    // The stylesheet is the resource file, byte for byte.
    std::ifstream css(TAVRIX_SOURCE_DIR "/src/report/report.css", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(css)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty; stopping here keeps the two compares
    // below from passing on nothing.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(report::ReportStyleSheet(), file);
    EXPECT_NE(page.find("<style>\n" + file + "</style>"), std::string::npos);
}

// Sets TZ for the life of one test, so that local times read the same everywhere.
class TimeZone {
public:
    // Copies the old value before setenv, which may overwrite or free the text that getenv points
    // to. tzset makes the C library take up the new zone. The variable belongs to the whole
    // process, so no other thread may work with local time meanwhile.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts the old state back, with tzset once more, or later tests would go on in this test's
    // zone. A variable that was not set is removed again, not set to an empty text.
    ~TimeZone() {
        if (m_Old) {
            setenv("TZ", m_Old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set at all, which is a different state from TZ being set to an empty
    // text.
    std::optional<std::string> m_Old;
};

TEST(HtmlOutput, TheHeadTellsTitleTimeAndPeriod) {
    const TimeZone zone("UTC");
    TagTable table;
    table.AddTagCounts("P", 1, 2, 3);
    const report::ReportKpis kpis = report::ComputeKpis(table, 20, 100);
    const auto folder = [](std::string path) { return report::ReportSource{std::move(path), report::ReportSource::Kind::Folder, 1, 1, 1}; };
    constexpr std::time_t kMade = 1797585900;  // 2026-12-18 09:25 UTC

    // The default title: the sources' names, the fifth and later counted.
    struct Case {
        std::vector<report::ReportSource> sources;
        std::string title;  // given
        std::string heading;
        std::string browserTitle;
    };
    // Up to four sources are named in full; seven become three names and "4 more". The heading and
    // the browser's title differ for broken bytes: a title element holds plain text, so \xFF
    // stands there without its span. A given title replaces the names and is escaped like them.
    for (const Case& c : {
             Case{{folder("/m1/")}, "", "/m1/", "/m1/"},
             Case{{folder("/m1/"), folder("/m2/"), folder("r.skv")}, "", "/m1/, /m2/, r.skv", "/m1/, /m2/, r.skv"},
             Case{std::vector<report::ReportSource>(4, folder("/m/")), "", "/m/, /m/, /m/, /m/", "/m/, /m/, /m/, /m/"},
             Case{std::vector<report::ReportSource>(7, folder("/m/")), "", "/m/, /m/, /m/ and 4 more", "/m/, /m/, /m/ and 4 more"},
             Case{{folder("/<B>\xFF/")}, "", "/&lt;B&gt;<span class=\"x\">\\xFF</span>/", "/&lt;B&gt;\\xFF/"},
             Case{{folder("/m1/")}, "Plant 4 <north>, week 51", "Plant 4 &lt;north&gt;, week 51", "Plant 4 &lt;north&gt;, week 51"},
             Case{{}, "", "No sources", "No sources"},
         }) {
        report::HtmlPageOptions options;
        options.title = c.title;
        options.generated = kMade;
        const std::string page = report::FormatHtmlReport(c.sources, table, kpis, 20, "1.00", options);
        EXPECT_NE(page.find("<h1 id=\"title\">" + c.heading + "</h1>"), std::string::npos) << c.heading << "\n" << page.substr(0, 3000);
        EXPECT_NE(page.find("<title>" + c.browserTitle + " \u2013 Alarm load report</title>"), std::string::npos) << c.browserTitle;
        EXPECT_NE(page.find("<strong>Made:</strong> 2026-12-18 09:25 +0000 by tavrix-report 1.00"), std::string::npos);
        EXPECT_NE(page.find("<strong>Log period:</strong> not known"), std::string::npos);
    }

    report::HtmlPageOptions options;
    // Both ends are times in seconds and are printed in the local zone, UTC at this point, along
    // with a note that they come from file dates.
    options.period = report::FileDatePeriod(1796774400, 1797583200);
    const std::string byFiles = report::FormatHtmlReport({folder("/m1/")}, table, kpis, 20, "1.00", options);
    EXPECT_NE(byFiles.find("<span class=\"from\">2026-12-09 00:00 +0000</span> to <span class=\"to\">2026-12-18 08:40 "
                           "+0000</span> <span class=\"basis\">(file dates:"),
              std::string::npos);
    // Made now when no time is given.
    const std::time_t before = std::time(nullptr);
    const std::size_t at = byFiles.find("<strong>Made:</strong> ");
    ASSERT_NE(at, std::string::npos);
    // 23 is the length of the text searched for, and 16 characters hold the date, hour and minute
    // without the zone.
    const std::string made = byFiles.substr(at + 23, 16);
    // The page was made before the clock was read. If the minute changed in between, the page
    // shows the one before, hence the second choice 60 seconds earlier.
    EXPECT_TRUE(made == report::FormatPageTime(before).substr(0, 16) || made == report::FormatPageTime(before - 60).substr(0, 16))
        << made;

    // The two times are texts taken over as they are, with no conversion to a time zone, so they
    // are escaped like names.
    options.period = report::LogPeriod{report::LogPeriod::Basis::EventTimes, "2026-12-01 06:00:00", "2026-12-18 <b>"};
    const std::string byEvents = report::FormatHtmlReport({folder("/m1/")}, table, kpis, 20, "1.00", options);
    EXPECT_NE(byEvents.find("<span class=\"from\">2026-12-01 06:00:00</span> to <span class=\"to\">2026-12-18 &lt;b&gt;</span> "
                            "(the first and the last timed event)"),
              std::string::npos);

    // In this notation the sign is turned round: CET-1 is one hour ahead of UTC. The rule stands
    // in the text itself, so no zone database is needed. This object is destroyed before the one
    // at the top of the test, so TZ goes back to UTC first and to its former value after that.
    const TimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // The same moment as above, one hour on in winter; the next line shows two hours in July.
    EXPECT_EQ(report::FormatPageTime(kMade), "2026-12-18 10:25 +0100");
    EXPECT_EQ(report::FormatPageTime(1784362500), "2026-07-18 10:15 +0200");
}

TEST(SourceFileDates, AreTheEarliestAndLatestOfTheLogsAndResultFiles) {
    const TestFolder folder;
    folder.MakeFolder("m1");
    folder.Write("m1/a.log", "x");
    folder.Write("m1/B.LOG", "x");
    folder.Write("m1/notes.txt", "x");  // not a log: no date of the report's
    folder.Write("r.skv", "'A;1;1;1\r\n");
    const auto touch = [&](const std::string& name, std::time_t when) {
        // Sets the access and the modification time alike. A failed assertion in here leaves the
        // lambda alone, and the test goes on.
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0) << name;
    };
    touch("m1/a.log", 1796000000);
    touch("m1/B.LOG", 1797000000);
    // Older than both logs, so it would become the earliest date if the file were counted. The log
    // with the extension in capitals is the newest one and must be counted.
    touch("m1/notes.txt", 1700000000);
    touch("r.skv", 1798000000);
    using Kind = report::ReportSource::Kind;
    const report::ReportSource logs{folder / "m1/", Kind::Folder, 2, 0, 0};
    const report::ReportSource result{folder / "r.skv", Kind::ResultFile, 0, 1, 1};

    std::optional<report::FileDates> dates = report::SourceFileDates({logs});
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->earliest, 1796000000);
    EXPECT_EQ(dates->latest, 1797000000);
    // The result file comes first here, so the order of the sources and the order of the dates
    // differ; the span must cover both sources all the same.
    dates = report::SourceFileDates({result, logs});
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->earliest, 1796000000);
    EXPECT_EQ(dates->latest, 1798000000);
    // Gone since, or no logs at all: no dates from it.
    const report::ReportSource gone{folder / "gone/", Kind::Folder, 0, 0, 0};
    const report::ReportSource goneFile{folder / "gone.skv", Kind::ResultFile, 0, 0, 0};
    // Standard input has no date, even where a file is named "-".
    const report::ReportSource input{"-", Kind::ResultFile, 0, 0, 0};
    folder.Write("-", "");
    // The oldest date of all, on a file that the path "-" reaches once the current folder is
    // changed below. Had it been read, the earliest date would not be that of the result file.
    touch("-", 1600000000);
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    dates = report::SourceFileDates({gone, goneFile, input, result});
    // Goes back to the former folder right after the call and before the assertion, which would
    // leave the test early on failure.
    std::filesystem::current_path(before);
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->earliest, 1798000000);
    EXPECT_EQ(dates->latest, 1798000000);
    folder.MakeFolder("empty");
    // With no date from any source the result is empty and not a time of 0, so a caller must test
    // it before use.
    EXPECT_FALSE(report::SourceFileDates({gone, {folder / "empty/", Kind::Folder, 0, 0, 0}, input}));
    EXPECT_FALSE(report::SourceFileDates({}));
}

}  // namespace
}  // namespace tavrix
