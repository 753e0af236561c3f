// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// tavrix-scan: the window's scan for scripts, timers and remote shells.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "cli/command_line.h"
#include "cli/console_front_end.h"
#include "formats/table_text.h"
#include "scan/log_folder.h"
#include "scan/result_store.h"
#include "scan/scan_error.h"
#include "scan/scan_run.h"
#include "statistics/result_file.h"
#include "statistics/tag_table.h"

namespace {

using tavrix::cli::kProgramName;

constexpr int kExitScanFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const QString& problem) {
    std::cerr << kProgramName << ": " << problem.toStdString() << "\nTry '" << kProgramName
              << " --help' for more information.\n";
    return kExitUsage;
}

// Standard output could not take the results: errno says why.
struct OutputFailure {
    int error;
};

void WriteToStandardOutput(const std::string& content) {
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0) {
        throw OutputFailure{errno};
    }
}

// The results of the folders on standard output, in one of the formats: skv
// is each folder's Result.skv as it stands; csv has one header, json one
// array, and with several folders each record names its folder.
class StandardOutputResults {
public:
    StandardOutputResults(tavrix::formats::ReportFormat format, bool withFolder)
        : m_Format(format), m_WithFolder(withFolder) {}

    /// Before the first folder: the csv header, or the opening of the array.
    void Begin() {
        if (m_Format == tavrix::formats::ReportFormat::Csv) WriteToStandardOutput(tavrix::formats::CsvHeader(m_WithFolder));
        if (m_Format == tavrix::formats::ReportFormat::Json) WriteToStandardOutput("[");
    }

    void Write(const tavrix::TagTable& table, const std::string& scanPath) {
        std::string content;
        const std::string* folder = m_WithFolder ? &scanPath : nullptr;
        switch (m_Format) {
            case tavrix::formats::ReportFormat::Csv: tavrix::formats::AppendCsvRecords(content, table, folder); break;
            case tavrix::formats::ReportFormat::Json:
                tavrix::formats::AppendJsonRecords(content, table, m_FirstObject, folder);
                break;
            default: content = tavrix::FormatResult(table);
        }
        WriteToStandardOutput(content);
    }

    /// After the last folder, whether or not each was scanned.
    void End() {
        if (m_Format == tavrix::formats::ReportFormat::Json) WriteToStandardOutput(m_FirstObject ? "]\n" : "\n]\n");
    }

private:
    tavrix::formats::ReportFormat m_Format;
    bool m_WithFolder;
    bool m_FirstObject = true;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(kProgramName.data(), kProgramName.size()));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIX_VERSION_TEXT));

    QCommandLineParser parser;
    // Wrapped by hand: the parser wraps the options' texts but not this one.
    parser.setApplicationDescription(QStringLiteral(
        "Counts, per tag, how often it became INACTIVE, ACTIVE and ACKNOWLEDGED in the\n"
        "*.log files of each FOLDER, and writes the totals to Result.skv in that folder,\n"
        "as the Tavrix_Statistics window does."));
    const tavrix::cli::StandardOptions standard = tavrix::cli::AddStandardOptions(parser);
    const QCommandLineOption stdoutOption(
        QStringLiteral("stdout"), QStringLiteral("Write the result lines to standard output; no file is written."));
    const QCommandLineOption quietOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Print neither progress nor the closing lines; errors still."));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("With --stdout: skv (the Result.skv lines, the default), csv or json; with several folders, "
                       "csv and json name each record's folder."),
        QStringLiteral("FORMAT"), QStringLiteral("skv"));
    const QCommandLineOption verboseOption(
        QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
        QStringLiteral("Print each folder's closing line even when standard error is no terminal."));
    const QCommandLineOption jobsOption = tavrix::cli::JobsOption();
    for (const QCommandLineOption& option :
         {stdoutOption, formatOption, quietOption, verboseOption, jobsOption}) {
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("A folder to scan."),
                                 QStringLiteral("FOLDER..."));

    if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
    if (standard.HelpAsked(parser)) {
        std::cout << tavrix::cli::HelpText(parser) << std::flush;
        return 0;
    }
    if (parser.isSet(standard.version)) {
        std::cout << tavrix::cli::VersionText(kProgramName, TAVRIX_VERSION_TEXT) << std::flush;
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return UsageError(QStringLiteral("no folder given"));
    // The window scans the root folder for an empty text; from a script, an
    // empty argument is far more likely an unset variable than that wish.
    if (positional.contains(QString()))
        return UsageError(QStringLiteral("empty folder name; write / for the root folder"));

    const std::optional<tavrix::formats::ReportFormat> format =
        tavrix::formats::ParseReportFormat(parser.value(formatOption).toStdString());
    if (!format || *format == tavrix::formats::ReportFormat::Html) {
        return UsageError(QStringLiteral("unknown format '%1': use skv, csv or json (html is made by tavrix-report)")
                              .arg(parser.value(formatOption)));
    }
    if (parser.isSet(formatOption) && !parser.isSet(stdoutOption)) {
        return UsageError(QStringLiteral("--format needs --stdout: Result.skv is always written as it is"));
    }
    const unsigned jobs = tavrix::cli::JobsAsked(parser, jobsOption);
    if (jobs == 0) return UsageError(QStringLiteral("--jobs takes a number of threads from 1 to 1024"));

    const bool quiet = parser.isSet(quietOption);
    // Like progress, the closing lines are for someone watching: a script or a
    // timer that wants them asks with --verbose.
    const bool showClosingLines = !quiet && (parser.isSet(verboseOption) || isatty(STDERR_FILENO) == 1);
    tavrix::cli::ConsoleFrontEnd::Options options;
    options.showProgress = !quiet && isatty(STDERR_FILENO) == 1;
    options.eraseSequence = tavrix::cli::TerminalTakesControls(std::getenv("TERM"));
    if (options.showProgress) options.columns = tavrix::cli::TerminalColumns();
    const bool toStdout = parser.isSet(stdoutOption);

    int status = 0;
    StandardOutputResults results(*format, positional.size() > 1);
    const auto output = [&](const auto& write) {
        if (!toStdout) return;
        try {
            write();
        } catch (const OutputFailure& failure) {
            std::cerr << kProgramName << ": cannot write to standard output: " << std::strerror(failure.error) << '\n'
                      << std::flush;
            status = kExitScanFailed;
        }
    };
    output([&] { results.Begin(); });
    const tavrix::CountingStrategy counting =
        jobs == 1 ? tavrix::CountingStrategy::OneFileAfterTheOther() : tavrix::CountingStrategy::InPieces(jobs);
    // With --stdout the table is written once the run has ended, and so has
    // erased its progress line from a terminal that standard output may share.
    const tavrix::ResultStore store = toStdout ? tavrix::ResultStore() : tavrix::ResultStore(tavrix::StoreResultFile);
    tavrix::TagTable tagNames;
    for (const std::string& folder : tavrix::cli::ArgumentBytes(positional, argc, argv)) {
        tavrix::cli::ConsoleFrontEnd frontEnd(std::cerr, options);
        const auto start = std::chrono::steady_clock::now();
        const tavrix::ScanSummary summary = tavrix::RunScan(frontEnd, folder, counting, {tagNames}, store);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        if (summary.outcome == tavrix::ScanOutcome::Finished) {
            output([&] { results.Write(tagNames, tavrix::MakeScanPath(folder)); });
        }
        if (summary.outcome != tavrix::ScanOutcome::Finished) {
            status = kExitScanFailed;
        } else if (showClosingLines) {
            std::cerr << tavrix::cli::FormatSummaryLine(tavrix::MakeScanPath(folder), summary, tagNames.size(),
                                                        seconds.count())
                      << '\n'
                      << std::flush;
        }
    }
    output([&] { results.End(); });
    return status;
}
