// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "cli/console_front_end.h"

#include "scan/result_store.h"

#include <cerrno>

#include <cstdint>
#include <limits>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "test_folder.h"

namespace tavrix::cli {
namespace {

using test::TestFolder;
using namespace std::chrono_literals;

// Checks the text a scan puts on the console: error messages, quoted names, byte counts, the
// progress line and the summary line, then the exact bytes that ConsoleFrontEnd writes. The
// formatting functions are called directly with fixed values. The front end writes into a string
// stream and reads a FakeClock, so redraw times and rates come out the same on every run. Its
// tests call BeginScan, BeginLogFile, YieldToEvents and EndScan in the order of a scan, and the
// last one lets RunScan drive it over a real folder.
struct MessageCase {
    ScanError error;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MessageCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.expected; }

class ConsoleMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(ConsoleMessageTest, TakesTheUsualForm) { EXPECT_EQ(ConsoleMessage(GetParam().error), GetParam().expected); }

// SystemError takes an errno value, whose system text ends the message; OtherError brings its own
// reason, which is passed on unchanged. The expected texts are the English ones of the C library.
INSTANTIATE_TEST_SUITE_P(
    ScanErrors, ConsoleMessageTest,
    testing::Values(
        MessageCase{SystemError(ScanStep::OpenLog, "/x/a.log", EACCES),
                    "tavrix-scan: cannot open log file /x/a.log: Permission denied"},
        MessageCase{SystemError(ScanStep::ReadLog, "/x/a.log", EIO),
                    "tavrix-scan: cannot read log file /x/a.log: Input/output error"},
        MessageCase{OtherError(ScanStep::CountEvents, "/x/a.log",
                               "the number of ACTIVE events of the tag 'T' would pass 2,147,483,647"),
                    "tavrix-scan: cannot count events of log file /x/a.log: the number of ACTIVE events of the tag "
                    "'T' would pass 2,147,483,647"},
        MessageCase{OtherError(ScanStep::WriteResult, "/x/Result.skv", "it is not a regular file"),
                    "tavrix-scan: cannot write result file /x/Result.skv: it is not a regular file"},
        MessageCase{SystemError(ScanStep::ListFolder, "/x/missing/", ENOENT),
                    "tavrix-scan: cannot list folder /x/missing/: No such file or directory"},
        // Quotes, spaces and ": " in a path are the path's own.
        MessageCase{SystemError(ScanStep::ListFolder, "/x/my \"old\": logs/", EACCES),
                    "tavrix-scan: cannot list folder /x/my \"old\": logs/: Permission denied"}));

// The convention of ls --quoting-style=shell-escape, for names that hold
// something a terminal would act on; any other name is shown as it is.
TEST(QuoteName, EscapesControlCharactersAndInvalidUtf8AsTheShellReadsThem) {
    // A name with nothing to escape stays bare, even with spaces, quotes or a dollar sign.
    // Otherwise plain runs go into '...' and escaped runs into $'...', side by side; a name that
    // starts with an escaped byte opens with an empty ''. One literal is split before "1m" because
    // a hex escape would swallow the 1 as another digit, and the last name gives its length
    // because a plain literal would end at the NUL.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"a.log", "a.log"},
        {"/x/my logs/it's $HOME.log", "/x/my logs/it's $HOME.log"},
        {"caf\xc3\xa9.log", "caf\xc3\xa9.log"},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"x\ny", "'x'$'\\n''y'"},
        {"\ny", "''$'\\n''y'"},
        {"y\r\n", "'y'$'\\r\\n'"},
        {"\033[2J", "''$'\\033''[2J'"},
        {"a\tb\x7f", "'a'$'\\t''b'$'\\177'"},
        {"caf\xe9.log", "'caf'$'\\351''.log'"},
        {"\xc2\x9b" "1m", "''$'\\302\\233''1m'"},  // C1 CSI, valid UTF-8 but a control
        {"\xc0\xaf", "''$'\\300\\257'"},             // overlong "/"
        {"\xed\xa0\x80", "''$'\\355\\240\\200'"},   // a surrogate
        {"\xe2\x82", "''$'\\342\\202'"},             // cut short
        {"it's\n", "'it'\\''s'$'\\n'"},
        {std::string("nul\0", 4), "'nul'$'\\000'"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteName(c.name), c.shown) << c.name;
}

// One byte less than 1 MiB is 1023.999 KiB, which one decimal would round to "1024.0 KiB"; the
// unit has to change before that can show.
TEST(FormatByteCount, StepsUpAUnitBeforeRoundingTo1024) {
    // TiB is the last unit, so larger counts just grow: 2^64 - 1 bytes is shown as 2^24 TiB. The
    // braces around 5, 3 and 4096 make the shifts 64 bits wide, as an int would overflow.
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1024 * 1024 - 1, "1.0 MiB"},
        {1024 * 1024, "1.0 MiB"},
        {std::uint64_t{5} << 30, "5.0 GiB"},
        {std::uint64_t{3} << 40, "3.0 TiB"},
        {std::uint64_t{4096} << 40, "4096.0 TiB"},
        {std::numeric_limits<std::uint64_t>::max(), "16777216.0 TiB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatByteCount(bytes), text) << bytes;
}

TEST(FormatProgress, ShowsThroughputOnceBytesWereReadOverTime) {
    Progress progress;
    progress.fileName = "b.log";
    progress.fileNumber = 2;
    progress.totalFiles = 5;
    // 3 << 20 is 3 MiB and 3 << 19 is half of it; 1.5 MiB in 0.125 s gives the 12.0 MiB/s expected
    // below.
    progress.totalBytes = 3 << 20;
    progress.bytesDone = 3 << 19;
    progress.seconds = 0.125;
    EXPECT_EQ(FormatProgress(progress, 200), "file 2 of 5, 1.5 MiB of 3.0 MiB, 12.0 MiB/s: b.log");
    // With no time passed there is nothing to divide by, so the rate is left out rather than shown
    // as infinite. Below, no bytes read leaves it out as well.
    progress.seconds = 0;
    EXPECT_EQ(FormatProgress(progress, 200), "file 2 of 5, 1.5 MiB of 3.0 MiB: b.log");
    progress.seconds = 2;
    progress.bytesDone = 0;
    EXPECT_EQ(FormatProgress(progress, 200), "file 2 of 5, 0 B of 3.0 MiB: b.log");
}

// The text may take one byte less than the given width, counted in bytes and not in characters. A
// cut that falls inside a UTF-8 character moves back to that character's start.
TEST(FormatProgress, StaysNarrowerThanTheTerminalWithoutSplittingACharacter) {
    Progress progress;
    progress.fileName = "\xc3\xa9\xc3\xa9.log";  // two two-byte characters
    progress.fileNumber = 1;
    progress.totalFiles = 1;
    const std::string full = "file 1 of 1, 0 B of 0 B: \xc3\xa9\xc3\xa9.log";
    ASSERT_EQ(FormatProgress(progress, 100), full);
    // The full text has 33 bytes: a width of 34 just holds it, and a width of 33 costs it the
    // final "g".
    EXPECT_EQ(FormatProgress(progress, full.size() + 1), full);
    EXPECT_EQ(FormatProgress(progress, full.size()), full.substr(0, full.size() - 1));
    // Cutting after "file 1 of 1, 0 B of 0 B: " plus one byte would split the first character.
    const std::size_t prefix = full.find('\xc3');
    // The prefix has 25 bytes. A width of 27 leaves room for 26, half of the first two-byte
    // character, so the text ends at 25; a width of 28 leaves room for 27, and the character fits
    // whole.
    EXPECT_EQ(FormatProgress(progress, prefix + 2), full.substr(0, prefix));
    EXPECT_EQ(FormatProgress(progress, prefix + 3), full.substr(0, prefix + 2));
    EXPECT_EQ(FormatProgress(progress, 1), "");
    // The byte held back must not be subtracted from a width of 0, which in unsigned arithmetic
    // would become a huge limit.
    EXPECT_EQ(FormatProgress(progress, 0), "");
}

// Only a count of exactly 1 takes the singular; 0 takes the plural. Seconds are given to two
// decimals, so 0.123 becomes 0.12.
TEST(FormatSummaryLine, CountsInTheirNumber) {
    ScanSummary summary;
    summary.files = 3;
    summary.lines = 1234;
    summary.events = 56;
    EXPECT_EQ(FormatSummaryLine("/x/logs/", summary, 7, 0.123),
              "/x/logs/: 3 files, 1234 lines, 56 events, 7 tags, 0.12 s");
    summary.files = 1;
    summary.lines = 1;
    summary.events = 1;
    EXPECT_EQ(FormatSummaryLine("/x/", summary, 1, 1.5), "/x/: 1 file, 1 line, 1 event, 1 tag, 1.50 s");
    summary = ScanSummary{};
    EXPECT_EQ(FormatSummaryLine("/", summary, 0, 0), "/: 0 files, 0 lines, 0 events, 0 tags, 0.00 s");
}

// A clock that stands still until the test moves it.
struct FakeClock {
    ConsoleFrontEnd::Clock::time_point now{};
    // The returned function holds a pointer to this clock, so the clock must neither move nor die
    // before the front end that uses it. The tests declare it first, so that it is destroyed last.
    std::function<ConsoleFrontEnd::Clock::time_point()> Source() {
        return [this] { return now; };
    }
};

// Only the byte count is filled in: it is the running total that the progress line is drawn from.
ScanSummary ReadSoFar(std::uint64_t bytes) {
    ScanSummary summary;
    summary.bytes = bytes;
    return summary;
}

// Sums the sizes into totalBytes, the "of" figure of the progress line: 100, 300 and 0 give "400
// B".
LogListing Listing(std::initializer_list<LogFile> files) {
    LogListing listing{files, 0};
    for (const LogFile& file : listing.files) listing.totalBytes += file.size;
    return listing;
}

TEST(ConsoleFrontEnd, DrawsTheFirstFileAtOnceThenAtMostEveryTenthOfASecond) {
    const LogListing listing = Listing({{"a.log", 100}, {"b.log", 300}, {"c.log", 0}});
    std::ostringstream errors;
    FakeClock clock;
    ConsoleFrontEnd frontEnd(errors, {.showProgress = true, .columns = 200, .now = clock.Source()});

    frontEnd.BeginScan();
    clock.now += 10ms;
    frontEnd.BeginLogFile(listing, 0);
    // The carriage return goes back to the start of the line, and the erase sequence after the
    // text clears whatever a longer line left behind.
    const std::string first = "\rfile 1 of 3, 0 B of 400 B: a.log\033[K";
    EXPECT_EQ(errors.str(), first);
    clock.now += 50ms;
    EXPECT_TRUE(frontEnd.YieldToEvents(ReadSoFar(50)));
    EXPECT_EQ(errors.str(), first) << "redrawn after 50 ms";
    clock.now += 50ms;  // 100 ms after the last drawing, 110 ms into the run
    // Time would now allow a drawing, but the count is the same as at the previous call. The
    // comparison is with that call and not with the screen, which still shows 0 B.
    EXPECT_TRUE(frontEnd.YieldToEvents(ReadSoFar(50)));
    EXPECT_EQ(errors.str(), first) << "redrawn though the run read nothing more";
    EXPECT_TRUE(frontEnd.YieldToEvents(ReadSoFar(100)));
    // The rate covers the whole run since BeginScan: 100 bytes in 110 ms is 909 B/s.
    const std::string second = first + "\rfile 1 of 3, 100 B of 400 B, 909 B/s: a.log\033[K";
    EXPECT_EQ(errors.str(), second);
    clock.now += 40ms;
    frontEnd.BeginLogFile(listing, 1);  // not the first file: throttled like a yield
    EXPECT_EQ(errors.str(), second);
    clock.now += 100ms;  // 250 ms into the run, a.log and b.log read
    // The bytes done come from the listing, 100 + 300 for the files before this one, not from the
    // last yield, which reported 100. Over 250 ms that is 1600 B/s, or 1.6 KiB/s.
    frontEnd.BeginLogFile(listing, 2);
    const std::string third = second + "\rfile 3 of 3, 400 B of 400 B, 1.6 KiB/s: c.log\033[K";
    EXPECT_EQ(errors.str(), third);
    frontEnd.EndScan(ScanSummary{});
    EXPECT_EQ(errors.str(), third + "\r\033[K");
    frontEnd.EraseProgress();
    EXPECT_EQ(errors.str(), third + "\r\033[K") << "nothing left to erase";
}

TEST(ConsoleFrontEnd, WithoutTheEraseSequenceAShorterLineIsPaddedWithSpaces) {
    const LogListing listing = Listing({{"a-much-longer-name.log", 100}, {"b.log", 300}});
    std::ostringstream errors;
    FakeClock clock;
    ConsoleFrontEnd frontEnd(errors, {.showProgress = true, .columns = 200, .eraseSequence = false, .now = clock.Source()});
    frontEnd.BeginScan();
    frontEnd.BeginLogFile(listing, 0);
    const std::string first = "\rfile 1 of 2, 0 B of 400 B: a-much-longer-name.log";
    EXPECT_EQ(errors.str(), first);
    clock.now += 200ms;
    frontEnd.BeginLogFile(listing, 1);
    const std::string line = "file 2 of 2, 100 B of 400 B, 500 B/s: b.log";  // shorter than the first
    // The padding covers the old line exactly: 49 characters, not counting its carriage return,
    // less the 43 of the new one make 6 spaces.
    const std::string second = first + "\r" + line + std::string(first.size() - 1 - line.size(), ' ');
    EXPECT_EQ(errors.str(), second);
    frontEnd.EndScan(ScanSummary{});
    // With no erase sequence the end of the scan writes spaces over the full padded width, then
    // returns the cursor to the start of the line.
    EXPECT_EQ(errors.str(), second + "\r" + std::string(first.size() - 1, ' ') + "\r");
    EXPECT_EQ(errors.str().find('\033'), std::string::npos);
}

TEST(ConsoleFrontEnd, TerminalsOfNoKnownTypeTakeNoControls) {
    EXPECT_TRUE(TerminalTakesControls("xterm-256color"));
    EXPECT_TRUE(TerminalTakesControls("linux"));
    EXPECT_FALSE(TerminalTakesControls("dumb"));
    EXPECT_FALSE(TerminalTakesControls(""));
    // A null pointer is what getenv returns for an unset variable, so it has to be accepted like
    // an empty name.
    EXPECT_FALSE(TerminalTakesControls(nullptr));
}

TEST(ConsoleFrontEnd, WithoutProgressOnlyErrorsAreWritten) {
    const LogListing listing = Listing({{"a.log", 100}});
    std::ostringstream errors;
    FakeClock clock;
    ConsoleFrontEnd frontEnd(errors, {.showProgress = false, .columns = 80, .now = clock.Source()});
    frontEnd.BeginScan();
    frontEnd.BeginLogFile(listing, 0);
    clock.now += 1s;
    // A second has passed and bytes were read, which would redraw the line if progress were on.
    frontEnd.YieldToEvents(ReadSoFar(100));
    frontEnd.EndScan(ScanSummary{});
    EXPECT_EQ(errors.str(), "");
    ScanSummary failed;
    failed.outcome = ScanOutcome::Failed;
    failed.error = SystemError(ScanStep::OpenLog, "/x/a.log", EACCES);
    frontEnd.EndScan(failed);
    // No erase sequence comes before the message, as no progress line was drawn.
    EXPECT_EQ(errors.str(), "tavrix-scan: cannot open log file /x/a.log: Permission denied\n");
}

TEST(ConsoleFrontEnd, FailedRunErasesTheProgressLineBeforeTheError) {
    const TestFolder folder;
    folder.Write("a.log", "2026-12-18 10:00:00 ab: Active 12:00:07 T\n");
    // A regular file whose reading fails with an I/O error, for root as well.
    ASSERT_EQ(symlink("/proc/self/mem", (folder / "b.log").c_str()), 0);
    std::ostringstream errors;
    FakeClock clock;
    ConsoleFrontEnd frontEnd(errors, {.showProgress = true, .columns = 200, .now = clock.Source()});
    TagTable table;
    // The clock never moves, so only the first file's line is drawn, and the failure at b.log
    // finds that line still on the screen.
    EXPECT_EQ(RunScan(frontEnd, folder.Path(), CountingStrategy::OneFileAfterTheOther(), {table}, StoreResultFile).outcome,
              ScanOutcome::Failed);
    // The text stops before the system's reason; what counts is that the erase sequence comes
    // directly before the message.
    const std::string expectedEnd = "\r\033[Ktavrix-scan: cannot read log file " + folder.Path() + "/b.log: ";
    const std::string text = errors.str();
    EXPECT_EQ(text.rfind("\rfile 1 of 2", 0), 0u) << text;
    EXPECT_NE(text.find(expectedEnd), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    // A failed scan must leave no result, even though a.log had been read in full by then.
    EXPECT_FALSE(folder.Exists("Result.skv"));
}

}  // namespace
}  // namespace tavrix::cli
