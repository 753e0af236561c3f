// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// tavrix-report: the alarm-load report over the results of one or many scans.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "cli/command_line.h"
#include "cli/console_front_end.h"
#include "alarms/alarm_options.h"
#include "alarms/outliers.h"
#include "formats/name_encoding.h"
#include "formats/result_reader.h"
#include "fsutil/output_sink.h"
#include "fsutil/safe_replace.h"
#include "report/report_html.h"
#include "report/report_run.h"
#include "report/report_writers.h"
#include "scan/scan_error.h"
#include "tavrix/version.h"
#include "threads/worker_thread.h"

namespace {

// Turns a command line into one report and an exit status. Run declares the options, parses them,
// checks their values and then calls RunReport with the sources and settings. The report that
// comes back goes through WriteReport, either into a file replaced by WriteOutputFile or straight
// to descriptor 1. Usage problems return 2 before any source is read, while a failed source, a
// refused period or an output file that cannot be written returns 1. Option texts are kept as
// strings and judged after parsing, so the order of the checks decides which problem is told
// first. Memory exhaustion passes through Run to main, which alone answers it.
constexpr std::string_view kProgramName = "tavrix-report";
constexpr std::string_view kVersion = tavrix::kVersionText;
// Not for sources alone: Failure returns it too when a long period is refused or the output file
// cannot be written.
constexpr int kExitSourceFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitEmptyRange = 3;  // with --strict-range
// The same limit stands in the help text of --top, which is written by hand; change both together.
constexpr long kMostTop = 1000;

// Adds the program name itself, so callers pass the bare problem. It returns the status instead of
// exiting, which lets each check in Run end with a plain return.
int UsageError(const std::string& problem) {
    std::cerr << kProgramName << ": " << problem << "\nTry '" << kProgramName
              << " --help' for more information.\n";
    return kExitUsage;
}

// The message, already in the command-line form, and the exit status of a failed run.
int Failure(const std::string& message) {
    // Unlike UsageError, nothing is put in front here: a message that has not been through
    // Prefixed would appear without the program name.
    std::cerr << message << '\n' << std::flush;
    return kExitSourceFailed;
}

std::string Prefixed(const std::string& message) { return std::string(kProgramName) + ": " + message; }

// A Result.skv opened in a spreadsheet and saved again has LF line ends, and
// a ";" after the last count of short rows; this says how to undo both.
constexpr std::string_view kSavedFromSpreadsheetHint =
    "a result file holds lines 'NAME;N;N;N ended by CR LF, as a scan writes them; to make one from a sheet, save it "
    "as Text CSV with ';' as the field delimiter and no string delimiter, then end its lines in CR LF: "
    "sed 's/;*$/\\r/' SAVED.csv > Result.skv";

// The step chooses only the opening words; every step other than OpenSource and AddCounts, BadLine
// among them, reads as a result file that cannot be read. The result is already prefixed and goes
// to Failure as it is.
std::string SourceFailureMessage(const tavrix::formats::SourceFailure& failure) {
    using Step = tavrix::formats::SourceFailure::Step;
    const char* what = failure.step() == Step::OpenSource  ? "cannot open source "
                       : failure.step() == Step::AddCounts ? "cannot add counts of "
                                                           : "cannot read result file ";
    std::string message = Prefixed(what + tavrix::cli::QuoteName(failure.path()) + ": " + failure.reason());
    // The hint is a line of its own, so it gets its own program name and every line on standard
    // error can be traced to this program.
    if (failure.step() == Step::BadLine) message += '\n' + Prefixed(std::string(kSavedFromSpreadsheetHint));
    return message;
}

// --top N: the whole number, or 0 when the text is none.
long TopAsked(const std::string& text) {
    // 0 lies below the least value allowed, so it can stand for "not a number" without a separate
    // flag; the range check in Run then refuses both in one message.
    long top = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, top);
    // The whole text must be used up: "20" gives 20, but "20x" stops at the x and gives 0, as do
    // an empty text, "+5" and a number too large for a long. "-5" does parse, and is left to the
    // range check in Run.
    return error == std::errc() && stop == end ? top : 0;
}

// The console front end of each folder's scan, as tavrix-scan's.
struct ConsoleReportFrontEnd final : tavrix::report::ReportFrontEnd {
    // Run fills these before RunReport starts, because WatchScan builds every front end from them.
    tavrix::cli::ConsoleFrontEnd::Options options;
    std::unique_ptr<tavrix::ScanFrontEnd> WatchScan(const std::string&) override {
        // Each call makes a fresh front end that the caller owns, so no progress state is carried
        // from one folder to the next. The folder's name is not used.
        return std::make_unique<tavrix::cli::ConsoleFrontEnd>(std::cerr, options);
    }
    void FoundOutliers(const tavrix::alarms::Outliers& outliers, std::string_view tag, bool dropped) override {
        std::cerr << Prefixed(tavrix::alarms::OutlierWarning(outliers, tavrix::cli::QuoteName(tag), dropped)) << '\n'
                  << std::flush;
    }
};

// The program without its last resort (see main).
int Run(int argc, char* argv[]) {
    // Asked first and kept, because any file opened later could take a closed descriptor 1 and
    // make it look open. It matters only when something is to be written there: with --output a
    // closed standard output is no error.
    const bool outputClosed = tavrix::cli::StandardOutputWasClosed();
    tavrix::cli::GiveUpStalledStandardError();
    tavrix::cli::CommandLine commandLine(
        kProgramName,
        // Wrapped by hand: the help wraps the options' texts but not this one.
        "Merges the tag counts of each SOURCE, in the order given, and reports the alarm\n"
        "load: the tags with the most ACTIVE events, those never acknowledged, those that\n"
        "went active more often than they returned to normal. A SOURCE that is a folder\n"
        "is scanned as the Tavrix_Statistics window scans it, without writing into it;\n"
        "any other SOURCE is read as a Result.skv file. The first section of the page,\n"
        "and --format kpi, give the alarm rate over time from the times that begin the\n"
        "log lines: floods, chattering, stale and standing alarms, acknowledgement.");
    CLI::App& app = commandLine.App();
    // The parser writes into these variables, so they must live until Parse has returned. Their
    // initial values are the defaults that stay when an option is not given.
    std::string formatName = "html";
    std::string encodingName = "auto";
    // Held as text rather than a number so that a bad value reaches TopAsked and is quoted back in
    // this program's own words.
    std::string topText = "20";
    std::string output;
    std::string title;
    std::vector<std::string> positional;
    tavrix::cli::LastValueWins(app.add_option(
        "--format", formatName,
        "The output: html (a page for people, the default), skv (the merged Result.skv), csv, json or kpi (the "
        "alarm-rate figures as one JSON object)."))
        ->type_name("FORMAT");
    tavrix::cli::LastValueWins(app.add_option(
        "--encoding", encodingName,
        "How tag and folder names become text in html, csv, json and kpi: auto (valid UTF-8 as it is, any other name as "
        "Windows-1252; the default), utf-8 (strict), or a charset that iconv knows (CP1250, CP1251, ISO-8859-2, "
        "SHIFT_JIS, ...)."))
        ->type_name("NAME");
    tavrix::cli::LastValueWins(
        app.add_option("--top", topText, "How many tags the html top list shows, 1 to 1000 (default 20)."))
        ->type_name("N");
    tavrix::cli::LastValueWins(
        app.add_option("--title", title,
                       "The title at the top of the html page and in its browser tab (default: the sources' names)."))
        ->type_name("TEXT");
    CLI::Option* outputOption = tavrix::cli::LastValueWins(app.add_option(
        "-o,--output", output, "Write to FILE, replacing it only once complete, instead of to standard output."));
    outputOption->type_name("FILE");
    // The alarm-rate options: their text, checked once all are read.
    tavrix::alarms::AlarmOptionText alarmText;
    tavrix::alarms::AlarmSettings alarmSettings;  // the flags set here, the rest from alarmText
    // Registers one option whose text lands in a field of alarmText. The callback runs only for an
    // option that was given, so an empty optional means "not given" and differs from an empty
    // text. It holds a reference to the field, so alarmText must outlive the parse.
    const auto alarmOption = [&](const char* name, std::optional<std::string>& value, const char* type,
                                 const char* help) {
        tavrix::cli::LastValueWins(app.add_option_function<std::string>(
                                       name, [&value](const std::string& text) { value = text; }, help))
            ->type_name(type);
    };
    alarmOption("--from", alarmText.from, "T",
                "Count only timed events at or after T, in every format; folder sources only. T is a date, "
                "YYYY-MM-DD or DD.MM.YYYY as the logs write them, alone (its midnight) or with HH:MM or HH:MM:SS "
                "after a space (or a T, after YYYY-MM-DD).");
    alarmOption("--to", alarmText.to, "T",
                "Count only timed events before T, in the forms of --from; T itself is not counted, so "
                "--from 2026-11-01 --to 2026-12-01 is November.");
    alarmOption("--flood-start", alarmText.floodStart, "F",
                "A flood starts at a 10-minute interval with more than F alarms (default 10).");
    alarmOption("--flood-end", alarmText.floodEnd, "E",
                "A flood ends at the first interval with fewer than E alarms (default 5; at most F).");
    alarmOption("--chatter", alarmText.chatter, "C", "A tag chatters with C alarms within 60 seconds (default 3).");
    alarmOption("--stale-hours", alarmText.staleHours, "S",
                "An alarm is stale when its tag stays in alarm longer than S hours (default 24; decimals such as 23.5 too).");
    alarmOption("--fleeting-seconds", alarmText.fleetingSeconds, "L",
                "An alarm is fleeting when its tag returns to normal at most L seconds after it, unacknowledged "
                "(default 10).");
    bool strictRange = false;
    app.add_flag("--strict-range", strictRange,
                 "Exit with status 3 when --from/--to hold no event (the report is still written; without this "
                 "option the status is 0 and a warning goes to standard error).");
    alarmOption("--baseline-from", alarmText.baselineFrom, "T",
                "Compare the range of --from and --to with the baseline range from T, per day and tag by tag "
                "(kpi and html; folder sources only). T as for --from.");
    alarmOption("--baseline-to", alarmText.baselineTo, "T",
                "The end of the baseline range, T itself not in it; it must not overlap the range of --from and "
                "--to, but may touch it.");
    // disable_flag_override makes the parser refuse a value such as --drop-outliers=false; the
    // flag can only be switched on.
    app.add_flag("--drop-outliers", alarmSettings.dropOutliers,
                 "Leave the events far from the rest (outliers: more than 30 days before the first day holding 1 % "
                 "of the events, or after the last) out of the alarm-rate figures; they are still reported, and the "
                 "tag counts keep them.")
        ->disable_flag_override();
    app.add_flag("--long-period", alarmSettings.longPeriod,
                 "Make the hour-by-hour figures of html and kpi also over a period longer than 366 days; without it "
                 "such a report is refused (exit status 1).")
        ->disable_flag_override();
    alarmOption("--related-window", alarmText.relatedWindow, "W",
                "Two alarms are near each other when their times differ by at most W seconds, for the alarms that "
                "come together (1 to 3600, default 60).");
    alarmOption("--related-min", alarmText.relatedMin, "M",
                "A pair of tags is listed as coming together only when at least M alarms of the first have one of "
                "the second near (default 5).");
    alarmOption("--related-max-window", alarmText.relatedMaxWindow, "K",
                "An alarm with more than K alarms of other tags near it is crowded and not counted for its own tag "
                "(default 1000).");
    // Hidden, for bench/run.sh alone: the kpi without the alarms that come
    // together, to measure what they cost.
    bool withoutRelated = false;
    app.add_flag("--bench-without-related", withoutRelated)->group("");
    bool perFile = false;
    app.add_flag("--per-file", perFile,
                 "Give each log of each folder SOURCE figures of its own (named FOLDER/FILE) in place of each folder: "
                 "the kpi \"sources\" and the page's By console section; the merged table is unchanged.");
    commandLine.AddJobsOption();
    app.add_option("SOURCE", positional, "A folder to scan or a Result.skv file.");

    // Parsing comes before every other check, and help or version comes right after it, so --help
    // still answers when, say, --top holds nonsense.
    if (const std::optional<std::string> problem = commandLine.Parse(argc, argv)) return UsageError(*problem);
    if (commandLine.HelpAsked() || commandLine.VersionAsked()) {
        if (outputClosed) return tavrix::cli::StandardOutputFailure(kProgramName, EBADF);
        std::cout << (commandLine.HelpAsked() ? commandLine.Help() : tavrix::cli::VersionText(kProgramName, kVersion))
                  << std::flush;
        return 0;
    }
    const std::optional<tavrix::report::ReportFormat> format = tavrix::report::ParseReportFormat(formatName);
    if (!format) return UsageError("unknown format '" + formatName + "': use html, skv, csv, json or kpi");
    std::optional<tavrix::formats::NameEncoding> encoding;
    // There are three outcomes: an encoding, an empty optional for an unknown name, which is a
    // usage error, and an exception when the system could not load a known one. The last is
    // reported with its error number, since the command line was not at fault.
    try {
        encoding = tavrix::formats::NameEncoding::Named(encodingName);
    } catch (const std::system_error& error) {
        return tavrix::cli::EncodingFailure(kProgramName, encodingName, error.code().value());
    }
    if (!encoding) return UsageError(tavrix::cli::UnknownEncodingProblem(encodingName));
    const long top = TopAsked(topText);
    // Both ends are allowed: 1 and 1000 pass, while 0 and 1001 are refused. The text as typed is
    // quoted, because top is 0 for anything unreadable.
    if (top < 1 || top > kMostTop) {
        return UsageError("--top takes a whole number from 1 to " + std::to_string(kMostTop) + ", not '" + topText +
                          "'");
    }
    const unsigned jobs = commandLine.Jobs();
    // Jobs gives 0 for a value it does not accept, so from here on jobs is at least 1.
    if (jobs == 0) return UsageError("--jobs takes a number of threads from 1 to 1024");
    if (positional.empty()) return UsageError("no source given");
    if (std::find(positional.begin(), positional.end(), std::string()) != positional.end()) {
        return UsageError("empty source name");
    }
    // The first reading would use up standard input and leave nothing for a second. Only the exact
    // text "-" counts, which is why "./-" can name a file of that name.
    if (std::count(positional.begin(), positional.end(), std::string("-")) > 1) {
        return UsageError("standard input (-) can be read only once; name a file ./- for a file called -");
    }
    // Turns the collected texts into alarmSettings, where the parser has already set the two
    // flags. The checks on range and baseline below need it done first, since the limits come from
    // these texts.
    if (const std::optional<std::string> problem = tavrix::alarms::ApplyAlarmOptions(alarmText, alarmSettings)) {
        return UsageError(*problem);
    }
    if (alarmSettings.range.Limited()) {
        // The first source that is not a folder ends the run, so one result file among many
        // folders is enough to refuse --from and --to.
        for (const std::string& source : positional) {
            if (!tavrix::report::IsFolderSource(source)) {
                return UsageError("--from and --to keep timed events only, and the result file " +
                                  tavrix::cli::QuoteName(source) + " has no times");
            }
        }
    }
    if (alarmSettings.baseline.Limited() && !tavrix::report::ShowsFigures(*format)) {
        return UsageError("--baseline-from and --baseline-to compare alarm figures, which --format " + formatName +
                          " has none of: use kpi or html");
    }
    // Asks whether the option was given, not whether its text is empty: --output "" would
    // otherwise look like no --output and send the report to standard output.
    const bool toFile = outputOption->count() > 0;
    if (toFile && output.empty()) return UsageError("empty output file name");
    // Told before any source is opened, which would otherwise take its number.
    if (!toFile && outputClosed) return tavrix::cli::StandardOutputFailure(kProgramName, EBADF);

    // A folder's scan shows its progress as tavrix-scan's does, on a terminal only.
    ConsoleReportFrontEnd frontEnd;
    frontEnd.options.programName = kProgramName;
    frontEnd.options.showProgress = isatty(STDERR_FILENO) == 1;
    // The width is looked up only when progress is shown; otherwise the field keeps its default.
    if (frontEnd.options.showProgress) frontEnd.options.columns = tavrix::cli::TerminalColumns();
    frontEnd.options.eraseSequence = tavrix::cli::TerminalTakesControls(std::getenv("TERM"));
    tavrix::report::ReportOptions run;
    run.sources = positional;
    run.alarms = alarmSettings;
    // With --jobs 1 the files are counted one after the other; any higher number is handed on to
    // the strategy that counts in pieces.
    run.counting = jobs == 1 ? tavrix::CountingStrategy::OneFileAfterTheOther() : tavrix::CountingStrategy::InPieces(jobs);
    run.threads = jobs;
    run.figures = tavrix::report::ShowsFigures(*format);
    // The cast loses nothing, as top was checked to be from 1 to 1000.
    run.top = static_cast<std::size_t>(top);
    run.listRows = tavrix::report::HtmlLimits{}.listRows;
    run.related = !withoutRelated;
    run.perFile = perFile;
    // Declared outside the try so that the report outlives it: the handlers cover only the making
    // of the report, and errors in writing are told apart further down.
    std::optional<tavrix::report::Report> report;
    try {
        report.emplace(tavrix::report::RunReport(run, frontEnd));
    } catch (const tavrix::ScanFailure&) {
        return kExitSourceFailed;  // the front end has told it
    } catch (const tavrix::formats::SourceFailure& failure) {
        return Failure(SourceFailureMessage(failure));
    } catch (const tavrix::report::LongPeriodRefused& refused) {
        return Failure(Prefixed(refused.what()));
    }

    // An empty range: said on standard error, for scripts to see.
    const std::optional<std::string> emptyRange = tavrix::report::EmptyRangeText(*report);
    if (emptyRange) std::cerr << Prefixed("warning: " + *emptyRange) << '\n' << std::flush;
    // The status is kept, not returned, so the report is still written. A failure in writing
    // returns its own status instead, so 3 also means that the output was completed.
    const int done = emptyRange && strictRange ? kExitEmptyRange : 0;

    tavrix::report::WriterOptions writer;
    // A pointer into the local optional, which must stay in place until the report is written.
    writer.encoding = &*encoding;
    writer.title = title;
    writer.version = kVersion;
    // Shared by both destinations, which differ only in the descriptor. The explicit Flush makes a
    // failure on the last buffered bytes surface inside the callback, where the handlers around it
    // can report it.
    const auto write = [&](int fd) {
        tavrix::DescriptorSink sink(fd);
        tavrix::report::WriteReport(*report, *format, writer, sink);
        sink.Flush();
    };
    if (toFile) {
        try {
            // std::bad_alloc is itself a std::exception, so its handler must stand first; in the
            // other order, running out of memory would be reported as a file that cannot be
            // written and never reach main.
            tavrix::WriteOutputFile(output, write);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            return Failure(Prefixed("cannot write " + tavrix::cli::QuoteName(output) + ": " + error.what()));
        }
        return done;
    }
    // Through write(2) itself (the sink's WriteAll): stdio would retry a
    // write that takes nothing for ever.
    try {
        write(STDOUT_FILENO);
    } catch (const std::system_error& error) {
        return tavrix::cli::StandardOutputFailure(kProgramName, error.code().value());
    }
    return done;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Both calls come before Run, and so before any thread that the report may start.
    tavrix::threads::ShareOneMallocArena();
    tavrix::threads::GiveBackKeptStacksBeforeNewFails();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return tavrix::cli::OutOfMemory(kProgramName);
    }
}
