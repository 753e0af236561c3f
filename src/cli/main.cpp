// tavrix-scan: the window's scan for scripts, timers and remote shells.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "cli/console_front_end.h"
#include "scan/log_folder.h"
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

// Qt decodes the command line as UTF-8, which turns the bytes of a folder name
// in another encoding into replacement characters. Each folder is therefore
// taken from argv itself: the next argument, in order, that decodes to it.
// An option that decodes the same holds the same bytes, so a mismatch in
// position never changes what is scanned.
std::vector<std::string> FolderBytes(const QStringList& folders, int argc, char* argv[]) {
    std::vector<std::string> bytes;
    int next = 1;
    for (const QString& folder : folders) {
        int found = next;
        while (found < argc && QString::fromLocal8Bit(argv[found]) != folder) ++found;
        if (found < argc) {
            bytes.emplace_back(argv[found]);
            next = found + 1;
        } else {
            bytes.push_back(folder.toStdString());
        }
    }
    return bytes;
}

std::size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void WriteResultToStandardOutput(const tavrix::TagTable& tagNames) {
    const std::string content = tavrix::FormatResult(tagNames);
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0) {
        throw tavrix::ScanFailure(tavrix::SystemError(tavrix::ScanStep::WriteOutput, {}, errno));
    }
}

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
    // Not addHelpOption() and addVersionOption(): they bring --help-all, which
    // would only add Qt's own debugging options, and -v for the version.
    // --help-all is still understood, as --help.
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Print this help and exit."));
    QCommandLineOption helpAllOption(QStringLiteral("help-all"));
    helpAllOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Print the version and the licence and exit."));
    const QCommandLineOption stdoutOption(
        QStringLiteral("stdout"), QStringLiteral("Write the result lines to standard output; no file is written."));
    const QCommandLineOption quietOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Print neither progress nor the closing lines; errors still."));
    const QCommandLineOption verboseOption(
        QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
        QStringLiteral("Print each folder's closing line even when standard error is no terminal."));
    for (const QCommandLineOption& option :
         {helpOption, helpAllOption, versionOption, stdoutOption, quietOption, verboseOption}) {
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("A folder to scan."),
                                 QStringLiteral("FOLDER..."));

    if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
    if (parser.isSet(helpOption) || parser.isSet(helpAllOption)) {
        // The usage line names the program as its messages do, not by the
        // path it was started with.
        QString help = parser.helpText();
        const QString usage = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
        if (help.startsWith(usage)) {
            help.replace(0, usage.size(), QStringLiteral("Usage: ") + QCoreApplication::applicationName());
        }
        std::cout << help.toStdString() << std::flush;
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::cout << tavrix::cli::VersionText(kProgramName, QCoreApplication::applicationVersion().toStdString())
                  << std::flush;
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return UsageError(QStringLiteral("no folder given"));
    // The window scans the root folder for an empty text; from a script, an
    // empty argument is far more likely an unset variable than that wish.
    if (positional.contains(QString()))
        return UsageError(QStringLiteral("empty folder name; write / for the root folder"));

    const bool quiet = parser.isSet(quietOption);
    // Like progress, the closing lines are for someone watching: a script or a
    // timer that wants them asks with --verbose.
    const bool showClosingLines = !quiet && (parser.isSet(verboseOption) || isatty(STDERR_FILENO) == 1);
    tavrix::cli::ConsoleFrontEnd::Options options;
    options.showProgress = !quiet && isatty(STDERR_FILENO) == 1;
    if (options.showProgress) options.columns = TerminalColumns();
    const bool toStdout = parser.isSet(stdoutOption);

    int status = 0;
    tavrix::TagTable tagNames;
    for (const std::string& folder : FolderBytes(positional, argc, argv)) {
        tavrix::cli::ConsoleFrontEnd frontEnd(folder, std::cerr, options);
        const auto start = std::chrono::steady_clock::now();
        // The run writes its result before it ends, so before the progress line
        // is erased; on a terminal shared with it the result would follow it.
        const auto writeToStdout = [&frontEnd](const tavrix::TagTable& table, const std::string&) {
            frontEnd.EraseProgress();
            WriteResultToStandardOutput(table);
        };
        const tavrix::ScanSummary summary = tavrix::RunScan(
            frontEnd, tagNames,
            toStdout ? tavrix::ResultWriter(writeToStdout) : tavrix::ResultWriter(tavrix::WriteResultFile));
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        if (summary.outcome != tavrix::ScanOutcome::Finished) {
            status = kExitScanFailed;
        } else if (showClosingLines) {
            std::cerr << tavrix::cli::FormatSummaryLine(tavrix::MakeScanPath(folder), summary, tagNames.size(),
                                                        seconds.count())
                      << '\n'
                      << std::flush;
        }
    }
    return status;
}
