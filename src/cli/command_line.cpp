// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "scan/scan_run.h"

namespace tavrix::cli {

namespace {

constexpr std::size_t kHelpWidth = 79;  // the longest line of the help
constexpr unsigned kMostJobs = 1024;

// `text` cut at spaces into lines of at most `width` bytes (a longer word
// stands alone), each line after the first indented by `indent` spaces.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string wrapped;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            wrapped += '\n' + std::string(indent, ' ');
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
    }
    return wrapped;
}

// The help in the layout these programs have always had: the usage line
// first, "Options:" and "Arguments:" with the names in one column, values
// as <NAME>, and the texts wrapped beside them. CLI11's own layout puts the
// description first and the types and defaults into the name column.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
        const std::vector<const CLI::Option*> options =
            app->get_options([](const CLI::Option* option) { return !option->get_group().empty(); });
        std::size_t column = 0;
        for (const CLI::Option* option : options) column = std::max(column, Name(option).size());
        column += 4;  // two spaces before the name and two after it

        std::string help = "Usage: " + name + " [options]";
        for (const CLI::Option* option : options) {
            if (option->get_positional()) help += ' ' + option->get_name(true) + "...";
        }
        help += '\n' + app->get_description() + "\n\nOptions:\n";
        for (const CLI::Option* option : options) {
            if (!option->get_positional()) help += Entry(option, column);
        }
        help += "\nArguments:\n";
        for (const CLI::Option* option : options) {
            if (option->get_positional()) help += Entry(option, column);
        }
        return help;
    }

private:
    // "-j, --jobs <N>", "--stdout", or the argument's name.
    static std::string Name(const CLI::Option* option) {
        if (option->get_positional()) return option->get_name(true);
        std::string name;
        for (const std::string& shortName : option->get_snames()) name += (name.empty() ? "-" : ", -") + shortName;
        for (const std::string& longName : option->get_lnames()) name += (name.empty() ? "--" : ", --") + longName;
        if (option->get_expected_max() > 0 && !option->get_type_name().empty()) {
            name += " <" + option->get_type_name() + '>';
        }
        return name;
    }

    static std::string Entry(const CLI::Option* option, std::size_t column) {
        std::string entry = "  " + Name(option);
        entry.resize(column, ' ');
        return entry + Wrapped(option->get_description(), column, kHelpWidth - column) + '\n';
    }
};

// An argument that CLI11 did not know, as the problem these programs have
// always named it with: "--frob=1" is the option 'frob'.
std::string UnknownOption(const std::string& extra) {
    const std::size_t dashes = extra.rfind("--", 0) == 0 ? 2 : extra.rfind('-', 0) == 0 ? 1 : 0;
    std::string name = extra.substr(dashes);
    if (dashes == 2) name = name.substr(0, name.find('='));
    return "Unknown option '" + name + "'.";
}

}  // namespace

std::size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

CommandLine::CommandLine(std::string_view program, std::string description)
    : m_App(std::move(description), std::string(program)) {
    m_App.formatter(std::make_shared<HelpFormatter>());
    m_App.set_help_flag();  // printed by the program itself, after parsing
    // Unknown options are collected and named by Parse, in the words these
    // programs have always used.
    m_App.allow_extras();
    m_App.add_flag("-h,--help", m_Help, "Print this help and exit.")->disable_flag_override();
    m_App.add_flag("--help-all", m_HelpAll)->disable_flag_override()->group("");
    m_App.add_flag("--version", m_Version, "Print the version and the licence and exit.")->disable_flag_override();
}

void CommandLine::AddJobsOption() {
    m_Jobs = LastValueWins(m_App.add_option(
        "-j,--jobs", m_JobsValue,
        "Read with N threads (default: the processors available, " + std::to_string(AvailableProcessors()) +
            "); 1 reads one file after the other, as the window does. The result is the same."));
    m_Jobs->type_name("N");
}

std::optional<std::string> CommandLine::Parse(int argc, char* argv[]) {
    // CLI11 reads "--name=" as "--name" alone and would then take the next
    // argument as the value: an empty variable in "--output=$FILE" would
    // name a source as the output. Given apart, the empty value stays the
    // value.
    std::vector<std::string> arguments;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") optionsEnd = true;
        if (!optionsEnd && argument.size() > 3 && argument.rfind("--", 0) == 0 &&
            argument.find('=') == argument.size() - 1) {
            arguments.emplace_back(argument.substr(0, argument.size() - 1));
            arguments.emplace_back();
        } else {
            arguments.emplace_back(argument);
        }
    }
    std::vector<std::string> lastFirst(arguments.rbegin(), arguments.rend());
    try {
        m_App.parse(lastFirst);
    } catch (const CLI::ArgumentMismatch& error) {
        return Mismatch(arguments, error);
    } catch (const CLI::ParseError& error) {
        return std::string(error.what());
    }
    // CLI11 keeps the "--" that ends the options among the unknown ones.
    for (const std::string& extra : m_App.remaining()) {
        if (extra != "--") return UnknownOption(extra);
    }
    return std::nullopt;
}

std::string CommandLine::Mismatch(const std::vector<std::string>& arguments, const CLI::ParseError& error) const {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        const std::size_t equals = argument.find('=');
        if (argument.rfind("--", 0) != 0 || equals == std::string::npos) continue;
        const std::string name = argument.substr(0, equals);
        const CLI::Option* option = m_App.get_option_no_throw(name);
        if (option != nullptr && option->get_expected_max() == 0) return "Unexpected value after '" + name + "'.";
    }
    // A value is missing only after the last argument: any other is taken as the value.
    if (!arguments.empty()) {
        const std::string& last = arguments.back();
        const std::string name = last.rfind("--", 0) == 0 ? last
                                 : last.size() > 1 && last[0] == '-' ? std::string{'-', last.back()}
                                                                     : std::string();
        const CLI::Option* option = name.empty() ? nullptr : m_App.get_option_no_throw(name);
        if (option != nullptr && option->get_expected_min() > 0) return "Missing value after '" + name + "'.";
    }
    return error.what();
}

unsigned CommandLine::Jobs() const {
    if (m_Jobs == nullptr || m_Jobs->count() == 0) return AvailableProcessors();
    unsigned jobs = 0;
    const char* end = m_JobsValue.data() + m_JobsValue.size();
    const auto [stop, error] = std::from_chars(m_JobsValue.data(), end, jobs);
    return error == std::errc() && stop == end && jobs >= 1 && jobs <= kMostJobs ? jobs : 0;
}

std::string CommandLine::Help() const { return m_App.help(); }

CLI::Option* LastValueWins(CLI::Option* option) {
    return option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

std::string UnknownEncodingProblem(std::string_view name) {
    return "unknown encoding '" + std::string(name) +
           "': use auto, utf-8 or a charset that iconv knows (see iconv --list)";
}

int EncodingFailure(std::string_view program, std::string_view name, int errnoValue) {
    std::cerr << program << ": cannot load encoding '" << name << "': " << std::strerror(errnoValue) << '\n'
              << std::flush;
    return 1;
}

std::string VersionText(std::string_view program, std::string_view version) {
    return std::string(program) + ' ' + std::string(version) +
           "\nCopyright 2026 The Tavrix Event Statistics authors\n"
           "License Apache-2.0: <https://www.apache.org/licenses/LICENSE-2.0>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

bool StandardOutputWasClosed() {
    bool outputClosed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) outputClosed = true;
        // The lowest free number is this one, as the lower ones are open.
        // Standard input too is opened for writing only, so that a read of
        // it fails as that of a closed one would, and a reader can tell.
        const int null = open("/dev/null", O_WRONLY);
        if (null != fd && null >= 0) close(null);
    }
    return outputClosed;
}

namespace {

// Standard error, unbuffered as stdio's is, without its endless retry.
class StandardErrorBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
        return c;
    }

    // Reports all of `bytes` as written, so that the stream stays good for
    // the next message whatever became of this one.
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        std::size_t left = static_cast<std::size_t>(count);
        while (left > 0) {
            const ssize_t written = write(STDERR_FILENO, bytes, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
        return count;
    }
};

}  // namespace

void GiveUpStalledStandardError() {
    // Never destroyed: std::cerr may still be written to while the program ends.
    static StandardErrorBuffer* const buffer = new StandardErrorBuffer;
    std::cerr.rdbuf(buffer);
}

int StandardOutputFailure(std::string_view program, int errnoValue) {
    std::cerr << program << ": cannot write to standard output: " << std::strerror(errnoValue) << '\n' << std::flush;
    return 1;
}

int OutOfMemory(std::string_view program) noexcept {
    // No stream: its formatting may want the memory that just ran out.
    constexpr std::string_view kMessage = ": out of memory\n";
    const auto written = write(STDERR_FILENO, program.data(), program.size());
    if (written >= 0) {
        [[maybe_unused]] const auto rest = write(STDERR_FILENO, kMessage.data(), kMessage.size());
    }
    return 1;
}

}  // namespace tavrix::cli
