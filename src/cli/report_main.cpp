// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// tavrix-report: the alarm-load report over the results of one or many scans.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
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
#include "report/report_html.h"
#include "report/report_kpis.h"
#include "report/report_sources.h"
#include "report/result_reader.h"
#include "scan/scan_error.h"
#include "statistics/result_file.h"
#include "statistics/tag_table.h"

namespace {

constexpr std::string_view kProgramName = "tavrix-report";
constexpr std::string_view kVersion = TAVRIX_VERSION_TEXT;
constexpr int kExitSourceFailed = 1;
constexpr int kExitUsage = 2;
constexpr long kMostTop = 1000;

int UsageError(const QString& problem) {
    std::cerr << kProgramName << ": " << problem.toStdString() << "\nTry '" << kProgramName
              << " --help' for more information.\n";
    return kExitUsage;
}

// The message, already in the command-line form, and the exit status of a failed run.
int Failure(const std::string& message) {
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

std::string SourceFailureMessage(const tavrix::report::SourceFailure& failure) {
    using Step = tavrix::report::SourceFailure::Step;
    const char* what = failure.step() == Step::OpenSource  ? "cannot open source "
                       : failure.step() == Step::AddCounts ? "cannot add counts of "
                                                           : "cannot read result file ";
    std::string message = Prefixed(what + tavrix::cli::QuoteName(failure.path()) + ": " + failure.reason());
    if (failure.step() == Step::BadLine) message += '\n' + Prefixed(std::string(kSavedFromSpreadsheetHint));
    return message;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(kProgramName.data(), kProgramName.size()));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(kVersion.data(), kVersion.size()));

    QCommandLineParser parser;
    // Wrapped by hand: the parser wraps the options' texts but not this one.
    parser.setApplicationDescription(QStringLiteral(
        "Merges the tag counts of each SOURCE, in the order given, and reports the alarm\n"
        "load: the tags with the most ACTIVE events, those never acknowledged, those that\n"
        "went active more often than they returned to normal. A SOURCE that is a folder\n"
        "is scanned as the Tavrix_Statistics window scans it, without writing into it;\n"
        "any other SOURCE is read as a Result.skv file."));
    const tavrix::cli::StandardOptions standard = tavrix::cli::AddStandardOptions(parser);
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("The output: html (a page for people, the default), skv (the merged Result.skv), csv or json."),
        QStringLiteral("FORMAT"), QStringLiteral("html"));
    const QCommandLineOption topOption(QStringLiteral("top"),
                                       QStringLiteral("How many tags the html top list shows, 1 to 1000 (default 20)."),
                                       QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption outputOption(
        QStringList{QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write to FILE, replacing it only once complete, instead of to standard output."),
        QStringLiteral("FILE"));
    const QCommandLineOption jobsOption = tavrix::cli::JobsOption();
    parser.addOption(formatOption);
    parser.addOption(topOption);
    parser.addOption(outputOption);
    parser.addOption(jobsOption);
    parser.addPositionalArgument(QStringLiteral("SOURCE"), QStringLiteral("A folder to scan or a Result.skv file."),
                                 QStringLiteral("SOURCE..."));

    if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
    if (standard.HelpAsked(parser)) {
        std::cout << tavrix::cli::HelpText(parser) << std::flush;
        return 0;
    }
    if (parser.isSet(standard.version)) {
        std::cout << tavrix::cli::VersionText(kProgramName, kVersion) << std::flush;
        return 0;
    }
    const std::optional<tavrix::formats::ReportFormat> format =
        tavrix::formats::ParseReportFormat(parser.value(formatOption).toStdString());
    if (!format) return UsageError(QStringLiteral("unknown format '%1': use html, skv, csv or json").arg(parser.value(formatOption)));
    bool numeric = false;
    const long top = parser.value(topOption).toLong(&numeric);
    if (!numeric || top < 1 || top > kMostTop) {
        return UsageError(QStringLiteral("--top takes a whole number from 1 to %1, not '%2'").arg(kMostTop).arg(parser.value(topOption)));
    }
    const unsigned jobs = tavrix::cli::JobsAsked(parser, jobsOption);
    if (jobs == 0) return UsageError(QStringLiteral("--jobs takes a number of threads from 1 to 1024"));
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return UsageError(QStringLiteral("no source given"));
    if (positional.contains(QString())) return UsageError(QStringLiteral("empty source name"));
    if (parser.isSet(outputOption) && parser.value(outputOption).isEmpty()) {
        return UsageError(QStringLiteral("empty output file name"));
    }

    // A folder's scan shows its progress as tavrix-scan's does, on a terminal only.
    tavrix::cli::ConsoleFrontEnd::Options options;
    options.programName = kProgramName;
    options.showProgress = isatty(STDERR_FILENO) == 1;
    options.eraseSequence = tavrix::cli::TerminalTakesControls(std::getenv("TERM"));
    if (options.showProgress) options.columns = tavrix::cli::TerminalColumns();
    const auto makeFrontEnd = [&options](const std::string&) {
        return std::make_unique<tavrix::cli::ConsoleFrontEnd>(std::cerr, options);
    };
    tavrix::TagTable merged;
    std::vector<tavrix::report::ReportSource> sources;
    try {
        for (const std::string& source : tavrix::cli::ArgumentBytes(positional, argc, argv)) {
            sources.push_back(tavrix::report::MergeSource(source, merged, makeFrontEnd,
                                                         jobs == 1 ? tavrix::CountingStrategy::OneFileAfterTheOther()
                                                                   : tavrix::CountingStrategy::InPieces(jobs)));
        }
    } catch (const tavrix::ScanFailure&) {
        return kExitSourceFailed;  // the front end has told it
    } catch (const tavrix::report::SourceFailure& failure) {
        return Failure(SourceFailureMessage(failure));
    }

    std::string content;
    switch (*format) {
        case tavrix::formats::ReportFormat::Html: {
            const tavrix::report::ReportKpis kpis =
                tavrix::report::ComputeKpis(merged, static_cast<std::size_t>(top), tavrix::report::HtmlLimits{}.listRows);
            content = tavrix::report::FormatHtmlReport(sources, merged, kpis, static_cast<std::size_t>(top), kVersion);
            break;
        }
        case tavrix::formats::ReportFormat::Skv: content = tavrix::FormatResult(merged); break;
        case tavrix::formats::ReportFormat::Csv: content = tavrix::formats::FormatCsv(merged); break;
        case tavrix::formats::ReportFormat::Json: content = tavrix::formats::FormatJson(merged); break;
    }

    if (parser.isSet(outputOption)) {
        const std::vector<std::string> output = tavrix::cli::ArgumentBytes(QStringList{parser.value(outputOption)}, argc, argv);
        try {
            tavrix::WriteFileSafely(output.front(), content);
        } catch (const std::exception& error) {
            return Failure(Prefixed("cannot write " + tavrix::cli::QuoteName(output.front()) + ": " + error.what()));
        }
        return 0;
    }
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0) {
        return Failure(Prefixed(std::string("cannot write to standard output: ") + std::strerror(errno)));
    }
    return 0;
}
