// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// tavrix-scan: the window's scan for scripts, timers and remote shells.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "cli/command_line.h"
#include "cli/console_front_end.h"
#include "formats/table_text.h"
#include "fsutil/safe_replace.h"
#include "scan/log_folder.h"
#include "scan/result_store.h"
#include "scan/scan_error.h"
#include "scan/scan_run.h"
#include "formats/result_file.h"
#include "statistics/tag_table.h"
#include "tavrix/version.h"
#include "threads/worker_thread.h"

namespace {

using tavrix::cli::kProgramName;

constexpr int kExitScanFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& problem) {
    std::cerr << kProgramName << ": " << problem << "\nTry '" << kProgramName
              << " --help' for more information.\n";
    return kExitUsage;
}

// Standard output could not take the results: errno says why.
struct OutputFailure {
    int error;
};

// Through write(2) itself: stdio would retry a write that takes nothing for ever.
void WriteToStandardOutput(const std::string& content) {
    try {
        tavrix::WriteAll(STDOUT_FILENO, content);
    } catch (const std::system_error& error) {
        throw OutputFailure{error.code().value()};
    }
}

// The results of the folders on standard output, in one of the formats: skv
// is each folder's Result.skv as it stands; csv has one header, json one
// array, and with several folders each record names its folder.
class StandardOutputResults {
public:
    StandardOutputResults(tavrix::formats::TableFormat format, bool withFolder, tavrix::formats::NameEncoding encoding)
        : m_Format(format), m_WithFolder(withFolder), m_Encoding(std::move(encoding)) {}

    /// Before the first folder: the csv header, or the opening of the array.
    void Begin() {
        if (m_Format == tavrix::formats::TableFormat::Csv) Put(tavrix::formats::CsvHeader(m_WithFolder));
        if (m_Format == tavrix::formats::TableFormat::Json) Put("[");
    }

    void Write(const tavrix::TagTable& table, const std::string& scanPath) {
        std::string content;
        const std::string* folder = m_WithFolder ? &scanPath : nullptr;
        switch (m_Format) {
            case tavrix::formats::TableFormat::Csv: tavrix::formats::AppendCsvRecords(content, table, folder, m_Encoding); break;
            case tavrix::formats::TableFormat::Json:
                tavrix::formats::AppendJsonRecords(content, table, m_FirstObject, folder, m_Encoding);
                break;
            default: content = tavrix::FormatResult(table);
        }
        Put(content);
    }

    /// After the last folder, whether or not each was scanned.
    void End() {
        if (m_Format == tavrix::formats::TableFormat::Json) Put(m_FirstObject ? "]\n" : "\n]\n");
    }

    /// Whether a write has failed: nothing more can reach the reader then
    /// (a closed pipe, a full disk), so the run stops after telling it once.
    bool Failed() const { return m_Failed; }

private:
    void Put(const std::string& content) {
        try {
            WriteToStandardOutput(content);
        } catch (const OutputFailure&) {
            m_Failed = true;
            throw;
        }
    }

    tavrix::formats::TableFormat m_Format;
    bool m_WithFolder;
    tavrix::formats::NameEncoding m_Encoding;
    bool m_FirstObject = true;
    bool m_Failed = false;
};

// The program without its last resort (see main).
int Run(int argc, char* argv[]) {
    const bool outputClosed = tavrix::cli::StandardOutputWasClosed();
    tavrix::cli::GiveUpStalledStandardError();
    tavrix::cli::CommandLine commandLine(
        kProgramName,
        // Wrapped by hand: the help wraps the options' texts but not this one.
        "Counts, per tag, how often it became INACTIVE, ACTIVE and ACKNOWLEDGED in the\n"
        "*.log files of each FOLDER, and writes the totals to Result.skv in that folder,\n"
        "as the Tavrix_Statistics window does.");
    CLI::App& app = commandLine.App();
    bool toStdout = false;
    std::string formatName = "skv";
    std::string encodingName = "auto";
    bool quiet = false;
    bool verboseAsked = false;
    std::vector<std::string> folders;
    app.add_flag("--stdout", toStdout, "Write the result lines to standard output; no file is written.")
        ->disable_flag_override();
    CLI::Option* formatOption = tavrix::cli::LastValueWins(app.add_option(
        "--format", formatName,
        "With --stdout: skv (the Result.skv lines, the default), csv or json; with several folders, csv and json "
        "name each record's folder."));
    formatOption->type_name("FORMAT");
    tavrix::cli::LastValueWins(app.add_option(
        "--encoding", encodingName,
        "How tag and folder names become text in csv and json: auto (valid UTF-8 as it is, any other name as "
        "Windows-1252; the default), utf-8 (strict), or a charset that iconv knows (CP1250, CP1251, ISO-8859-2, "
        "SHIFT_JIS, ...)."))
        ->type_name("NAME");
    app.add_flag("-q,--quiet", quiet, "Print neither progress nor the closing lines; errors still.")
        ->disable_flag_override();
    app.add_flag("-v,--verbose", verboseAsked,
                 "Print each folder's closing line even when standard error is no terminal.")
        ->disable_flag_override();
    commandLine.AddJobsOption();
    app.add_option("FOLDER", folders, "A folder to scan.");

    if (const std::optional<std::string> problem = commandLine.Parse(argc, argv)) return UsageError(*problem);
    if (commandLine.HelpAsked() || commandLine.VersionAsked()) {
        if (outputClosed) return tavrix::cli::StandardOutputFailure(kProgramName, EBADF);
        std::cout << (commandLine.HelpAsked() ? commandLine.Help()
                                              : tavrix::cli::VersionText(kProgramName, tavrix::kVersionText))
                  << std::flush;
        return 0;
    }
    if (folders.empty()) return UsageError("no folder given");
    // The window scans the root folder for an empty text; from a script, an
    // empty argument is far more likely an unset variable than that wish.
    if (std::find(folders.begin(), folders.end(), std::string()) != folders.end())
        return UsageError("empty folder name; write / for the root folder");

    const std::optional<tavrix::formats::TableFormat> format = tavrix::formats::ParseTableFormat(formatName);
    if (!format) {
        return UsageError("unknown format '" + formatName + "': use skv, csv or json (html is made by tavrix-report)");
    }
    if (formatOption->count() > 0 && !toStdout) {
        return UsageError("--format needs --stdout: Result.skv is always written as it is");
    }
    std::optional<tavrix::formats::NameEncoding> encoding;
    try {
        encoding = tavrix::formats::NameEncoding::Named(encodingName);
    } catch (const std::system_error& error) {
        return tavrix::cli::EncodingFailure(kProgramName, encodingName, error.code().value());
    }
    if (!encoding) return UsageError(tavrix::cli::UnknownEncodingProblem(encodingName));
    const unsigned jobs = commandLine.Jobs();
    if (jobs == 0) return UsageError("--jobs takes a number of threads from 1 to 1024");
    // Told before any folder is opened, which would otherwise take its number.
    if (toStdout && outputClosed) return tavrix::cli::StandardOutputFailure(kProgramName, EBADF);

    // Like progress, the closing lines are for someone watching: a script or a
    // timer that wants them asks with --verbose.
    const bool showClosingLines = !quiet && (verboseAsked || isatty(STDERR_FILENO) == 1);
    tavrix::cli::ConsoleFrontEnd::Options options;
    options.showProgress = !quiet && isatty(STDERR_FILENO) == 1;
    if (options.showProgress) options.columns = tavrix::cli::TerminalColumns();
    options.eraseSequence = tavrix::cli::TerminalTakesControls(std::getenv("TERM"));

    int status = 0;
    StandardOutputResults results(*format, folders.size() > 1, *encoding);
    const auto output = [&](const auto& write) {
        if (!toStdout) return;
        try {
            write();
        } catch (const OutputFailure& failure) {
            status = tavrix::cli::StandardOutputFailure(kProgramName, failure.error);
        }
    };
    output([&] { results.Begin(); });
    const tavrix::CountingStrategy counting =
        jobs == 1 ? tavrix::CountingStrategy::OneFileAfterTheOther() : tavrix::CountingStrategy::InPieces(jobs);
    // With --stdout the table is written once the run has ended, and so has
    // erased its progress line from a terminal that standard output may share.
    const tavrix::ResultStore store = toStdout ? tavrix::ResultStore() : tavrix::ResultStore(tavrix::StoreResultFile);
    tavrix::TagTable tagNames;
    for (const std::string& folder : folders) {
        if (results.Failed()) break;
        tavrix::cli::ConsoleFrontEnd frontEnd(std::cerr, options);
        const auto start = std::chrono::steady_clock::now();
        const tavrix::ScanSummary summary = tavrix::RunScan(frontEnd, folder, counting, {tagNames}, store);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        if (summary.outcome == tavrix::ScanOutcome::Finished) {
            output([&] { results.Write(tagNames, tavrix::MakeScanPath(folder)); });
        }
        // A result that standard output did not take fails the folder: no closing line.
        if (summary.outcome != tavrix::ScanOutcome::Finished || results.Failed()) {
            status = kExitScanFailed;
        } else if (showClosingLines) {
            std::cerr << tavrix::cli::FormatSummaryLine(tavrix::MakeScanPath(folder), summary, tagNames.size(),
                                                        seconds.count())
                      << '\n'
                      << std::flush;
        }
    }
    if (!results.Failed()) output([&] { results.End(); });
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    tavrix::threads::ShareOneMallocArena();
    tavrix::threads::GiveBackKeptStacksBeforeNewFails();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return tavrix::cli::OutOfMemory(kProgramName);
    }
}
