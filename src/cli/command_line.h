// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace tavrix::cli {

/// The width of the terminal on standard error, or 80 when it has none.
std::size_t TerminalColumns();

/// The command line of tavrix-scan and tavrix-report on CLI11, which takes
/// the arguments as the bytes they are: a name in any encoding reaches the
/// program unchanged. Has -h, --help and --version; the program adds its own
/// options to App() and parses once.
class CommandLine {
public:
    /// `description` is printed under the usage line as it is (wrapped by hand).
    CommandLine(std::string_view program, std::string description);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    CLI::App& App() { return m_App; }

    /// -j, --jobs N: the threads that read log files, the same in both programs.
    void AddJobsOption();

    /// Parses argv; the problem of a usage error, as the message after
    /// "program: " shows it, or nothing when the arguments are good.
    std::optional<std::string> Parse(int argc, char* argv[]);

    bool HelpAsked() const { return m_Help || m_HelpAll; }
    bool VersionAsked() const { return m_Version; }

    /// The threads that -j asks for: the processors available when it is not
    /// given, 0 when its value is no number from 1 to 1024 (a usage error).
    unsigned Jobs() const;

    /// The help: "Usage: program [options] ARGUMENT...", the description, and
    /// the options and arguments, their texts wrapped to fit 80 columns.
    std::string Help() const;

private:
    // The problem of a CLI11 ArgumentMismatch in the words these programs have
    // always used: a value given to a flag, or none after the last option.
    std::string Mismatch(const std::vector<std::string>& arguments, const CLI::ParseError& error) const;

    CLI::App m_App;
    bool m_Help = false;
    bool m_HelpAll = false;  // understood as --help, not listed
    bool m_Version = false;
    CLI::Option* m_Jobs = nullptr;
    std::string m_JobsValue;
};

/// `option`, a value option, made to keep the last of its values when given
/// more than once, as getopt programs do (CLI11 would refuse the second).
CLI::Option* LastValueWins(CLI::Option* option);

/// The usage error of an --encoding that iconv does not know, naming it.
std::string UnknownEncodingProblem(std::string_view name);

/// Prints "program: cannot load encoding 'NAME': <the system's reason>" to
/// standard error, for an --encoding that iconv could not load (see
/// NameEncoding::Named); returns 1, the exit status of a failed run.
int EncodingFailure(std::string_view program, std::string_view name, int errnoValue);

/// What `--version` prints, as GNU programs do: the program and its version,
/// the copyright and the licence, each line ended.
std::string VersionText(std::string_view program, std::string_view version);

/// Opens /dev/null on each of standard input, output and error that is
/// closed, so that no file the program opens later gets its number (and
/// output meant for the terminal lands in it); write-only on standard input
/// too, which a reader can thus tell from an open one. Call first thing in main.
/// Returns whether standard output was closed.
bool StandardOutputWasClosed();

/// Makes std::cerr write standard error through write(2) itself, retrying
/// after EINTR only: the rest of a message is given up once a write fails or
/// makes no progress (returns 0), where stdio would try again for ever.
/// Call first thing in main.
void GiveUpStalledStandardError();

/// Prints "program: cannot write to standard output: <strerror(errnoValue)>"
/// to standard error; returns 1, the exit status of a failed run.
int StandardOutputFailure(std::string_view program, int errnoValue);

/// What main does when the program runs out of memory: prints
/// "program: out of memory" without allocating and returns 1.
int OutOfMemory(std::string_view program) noexcept;

}  // namespace tavrix::cli
