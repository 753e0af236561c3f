// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <QCommandLineOption>
#include <QStringList>

class QCommandLineParser;

namespace tavrix::cli {

/// The bytes of the command-line arguments that Qt gave as `arguments`:
/// Qt decodes the command line as UTF-8, which turns the bytes of a name in
/// another encoding into replacement characters, so each is taken from
/// `argv` itself: the next argument, in order, that decodes to it. An option
/// that decodes the same holds the same bytes, so a mismatch in position
/// never changes the result. An argument not found keeps Qt's text.
std::vector<std::string> ArgumentBytes(const QStringList& arguments, int argc, char* argv[]);

/// The width of the terminal on standard error, or 80 when it has none.
std::size_t TerminalColumns();

/// -j, --jobs N: the threads that read log files, as tavrix-scan and
/// tavrix-report take it.
QCommandLineOption JobsOption();

/// The threads that `jobs` (made by JobsOption) asks for in `parser`: the
/// processors available when it is not given, 0 when its value is no number
/// from 1 to 1024 (a usage error).
unsigned JobsAsked(const QCommandLineParser& parser, const QCommandLineOption& jobs);

/// The options that every program has, added to a parser in place of Qt's
/// addHelpOption() and addVersionOption(), which would list --help-all (it
/// only adds Qt's own debugging options) and take -v for the version.
/// --help-all is still understood, as --help, but not listed.
struct StandardOptions {
    QCommandLineOption help;     ///< -h, --help
    QCommandLineOption helpAll;  ///< --help-all, hidden
    QCommandLineOption version;  ///< --version

    bool HelpAsked(const QCommandLineParser& parser) const;
};
StandardOptions AddStandardOptions(QCommandLineParser& parser);

/// The parser's help with the usage line naming the program by the
/// application's name, not by the path it was started with
/// ("Usage: tavrix-scan", never "Usage: build/tavrix-scan").
std::string HelpText(const QCommandLineParser& parser);

/// What `--version` prints, as GNU programs do: the program and its version,
/// the copyright and the licence, each line ended.
std::string VersionText(std::string_view program, std::string_view version);

}  // namespace tavrix::cli
