// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "cli/command_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include "scan/scan_run.h"

namespace tavrix::cli {

std::size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

QCommandLineOption JobsOption() {
    return QCommandLineOption(
        QStringList{QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Read with N threads (default: the processors available, %1); 1 reads one file after the "
                       "other, as the window does. The result is the same.")
            .arg(AvailableProcessors()),
        QStringLiteral("N"));
}

unsigned JobsAsked(const QCommandLineParser& parser, const QCommandLineOption& jobs) {
    if (!parser.isSet(jobs)) return AvailableProcessors();
    bool isNumber = false;
    const uint value = parser.value(jobs).toUInt(&isNumber);
    return isNumber && value >= 1 && value <= 1024 ? value : 0;
}

std::vector<std::string> ArgumentBytes(const QStringList& arguments, int argc, char* argv[]) {
    std::vector<std::string> bytes;
    int next = 1;
    for (const QString& argument : arguments) {
        int found = next;
        while (found < argc && QString::fromLocal8Bit(argv[found]) != argument) ++found;
        if (found < argc) {
            bytes.emplace_back(argv[found]);
            next = found + 1;
        } else {
            bytes.push_back(argument.toStdString());
        }
    }
    return bytes;
}

bool StandardOptions::HelpAsked(const QCommandLineParser& parser) const {
    return parser.isSet(help) || parser.isSet(helpAll);
}

StandardOptions AddStandardOptions(QCommandLineParser& parser) {
    StandardOptions options{
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("Print this help and exit.")),
        QCommandLineOption(QStringLiteral("help-all")),
        QCommandLineOption(QStringLiteral("version"), QStringLiteral("Print the version and the licence and exit.")),
    };
    options.helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(options.help);
    parser.addOption(options.helpAll);
    parser.addOption(options.version);
    return options;
}

std::string HelpText(const QCommandLineParser& parser) {
    QString help = parser.helpText();
    const QString usage = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
    if (help.startsWith(usage)) {
        help.replace(0, usage.size(), QStringLiteral("Usage: ") + QCoreApplication::applicationName());
    }
    return help.toStdString();
}

std::string VersionText(std::string_view program, std::string_view version) {
    return std::string(program) + ' ' + std::string(version) +
           "\nCopyright 2026 The Tavrix Event Statistics authors\n"
           "License Apache-2.0: <https://www.apache.org/licenses/LICENSE-2.0>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tavrix::cli
