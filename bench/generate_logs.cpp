// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Writes a folder of log files in the loggers' line format, the same bytes
// for the same arguments on every machine, so that benchmark runs compare.
//
//   generate_logs FOLDER [--size BYTES] [--files N] [--tags N]
//                        [--line-length N] [--seed N] [--distinct 1] [--month 1]
//   generate_logs FOLDER --long-line BYTES
//
// Four lines in five are events of one of `--tags` tags (uniformly drawn),
// their state word in mixed case; the rest are lines the scan passes over.
// Lines end in CR LF or LF at random. `--line-length` is the length of a line
// without its end. `--distinct 1` gives every line a tag of its own (t0,
// t1, ... in order, `--tags` only setting their width). `--month 1` makes each
// file a console's month: its lines spread evenly over December 2026, every
// file over the same days. `--long-line` instead writes "long.log", a single event
// line whose tag runs on for BYTES bytes.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

// splitmix64: tiny, fast, and its output does not depend on the standard
// library's implementation as std:: distributions do.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_State(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

private:
    std::uint64_t m_State;
};

struct Options {
    std::string folder;
    std::uint64_t size = std::uint64_t{1} << 30;
    std::uint64_t files = 16;
    std::uint64_t tags = 1000;
    std::uint64_t lineLength = 50;
    std::uint64_t seed = 1;
    std::uint64_t longLine = 0;
    bool distinct = false;
    bool month = false;
};

[[noreturn]] void Usage(const char* message) {
    std::fprintf(stderr, "generate_logs: %s\n"
                         "usage: generate_logs FOLDER [--size BYTES] [--files N] [--tags N] [--line-length N] [--seed N] [--distinct 1] [--month 1]\n"
                         "       generate_logs FOLDER --long-line BYTES\n",
                 message);
    std::exit(2);
}

std::uint64_t ParseCount(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text) Usage("a count must be a whole number");
    std::uint64_t factor = 1;
    if (*end == 'K' || *end == 'k') factor = 1ull << 10, ++end;
    else if (*end == 'M' || *end == 'm') factor = 1ull << 20, ++end;
    else if (*end == 'G' || *end == 'g') factor = 1ull << 30, ++end;
    if (*end != '\0') Usage("a count may end only in K, M or G");
    return value * factor;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, 2) != "--") {
            options.folder = arg;
            continue;
        }
        if (i + 1 == argc) Usage("an option lacks its value");
        const std::uint64_t value = ParseCount(argv[++i]);
        if (arg == "--size") options.size = value;
        else if (arg == "--files") options.files = value;
        else if (arg == "--tags") options.tags = value;
        else if (arg == "--line-length") options.lineLength = value;
        else if (arg == "--seed") options.seed = value;
        else if (arg == "--long-line") options.longLine = value;
        else if (arg == "--distinct") options.distinct = value != 0;
        else if (arg == "--month") options.month = value != 0;
        else Usage("unknown option");
    }
    if (options.folder.empty()) Usage("no folder given");
    if (options.files == 0 || options.tags == 0) Usage("--files and --tags must be at least 1");
    if (options.folder.back() != '/') options.folder += '/';
    return options;
}

class OutputFile {
public:
    explicit OutputFile(const std::string& path) : m_File(std::fopen(path.c_str(), "wb")), m_Path(path) {
        if (m_File == nullptr) Fail();
        std::setvbuf(m_File, nullptr, _IOFBF, std::size_t{1} << 20);
    }
    ~OutputFile() {
        if (std::fclose(m_File) != 0) Fail();
    }
    void Write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_File) != bytes.size()) Fail();
    }

private:
    [[noreturn]] void Fail() {
        std::fprintf(stderr, "generate_logs: %s: %s\n", m_Path.c_str(), std::strerror(errno));
        std::exit(1);
    }
    std::FILE* m_File;
    std::string m_Path;
};

void AppendTwoDigits(std::string& out, std::uint64_t value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// "hh:mm:ss" for a second of the day.
void AppendTime(std::string& out, std::uint64_t second) {
    AppendTwoDigits(out, second / 3600 % 24);
    out += ':';
    AppendTwoDigits(out, second / 60 % 60);
    out += ':';
    AppendTwoDigits(out, second % 60);
}

class LineMaker {
public:
    explicit LineMaker(const Options& options) : m_Options(options), m_Random(options.seed) {
        for (std::uint64_t n = options.tags - 1; n >= 10; n /= 10) ++m_TagDigits;
    }

    // The times of a day begin at 06:00, a month's at midnight.
    std::uint64_t TimeOffset() const { return m_Options.month ? 0 : 6 * 3600; }

    // With --month: the next file begins, of about `lines` lines.
    void BeginMonth(std::uint64_t lines) {
        m_Line = 0;
        m_MonthLines = std::max<std::uint64_t>(lines, 1);
    }

    // One line, its end included, appended to `out`.
    void Append(std::string& out) {
        const std::size_t start = out.size();
        std::uint64_t second = m_Line++ / 7;
        if (m_Options.month) {
            constexpr std::uint64_t kMonth = 31 * 86400;
            second = std::min(m_Line - 1, m_MonthLines - 1) * kMonth / m_MonthLines;
            out += "2026-12-";
            AppendTwoDigits(out, 1 + second / 86400);
            out += ' ';
        } else {
            out += "2026-12-18 ";
        }
        AppendTime(out, second + TimeOffset());
        out += ' ';
        const std::uint64_t roll = m_Random.Below(20);
        if (roll < 16) {
            AppendEvent(out, start, second, roll);
        } else {
            AppendOther(out, start, second, roll);
        }
        out += m_Random.Below(2) == 0 ? "\r\n" : "\n";
    }

private:
    static constexpr const char* kStateWords[] = {
        "Active", "ACTIVE", "active", "Inactive", "INACTIVE", "inActive",
        "Acknowledged", "ACKNOWLEDGED", "acknowledged", "Active", "Inactive", "Acknowledged",
    };
    static constexpr std::string_view kSources = "pumpvalvemixertankheatercoolerconveyorfeeder";

    // The source name takes up whatever the line length leaves over.
    void AppendSource(std::string& out, std::size_t start, std::size_t restLength) {
        const std::size_t used = out.size() - start;
        const std::size_t want = m_Options.lineLength > used + restLength + 1 ? m_Options.lineLength - used - restLength - 1 : 1;
        std::size_t from = m_Random.Below(kSources.size());
        for (std::size_t i = 0; i < want; ++i) out += kSources[(from + i) % kSources.size()];
        out += ':';
    }

    void AppendTag(std::string& tag, std::uint64_t index) {
        tag += m_Random.Below(4) == 0 ? 'T' : 't';
        const std::string digits = std::to_string(index);
        tag.append(static_cast<std::size_t>(m_TagDigits) - std::min<std::size_t>(digits.size(), m_TagDigits), '0');
        tag += digits;
    }

    void AppendEvent(std::string& out, std::size_t start, std::uint64_t second, std::uint64_t roll) {
        std::string rest = " ";
        rest += kStateWords[roll % 12];
        rest += ' ';
        AppendTime(rest, second + TimeOffset());
        rest += ' ';
        AppendTag(rest, m_Options.distinct ? m_Distinct++ : m_Random.Below(m_Options.tags));
        AppendSource(out, start, rest.size());
        out += rest;
    }

    // Lines the scan must read and pass over: another state word, a state
    // word without a time, and a line without any field.
    void AppendOther(std::string& out, std::size_t start, std::uint64_t second, std::uint64_t roll) {
        std::string rest;
        if (roll == 16 || roll == 17) {
            rest = " Running ";
            AppendTime(rest, second + TimeOffset());
            rest += " ";
            AppendTag(rest, m_Options.distinct ? m_Distinct++ : m_Random.Below(m_Options.tags));
        } else if (roll == 18) {
            rest = " Active, no time given";
        } else {
            out += "heartbeat";
            while (out.size() - start < m_Options.lineLength) out += '.';
            return;
        }
        AppendSource(out, start, rest.size());
        out += rest;
    }

    const Options& m_Options;
    Random m_Random;
    std::uint64_t m_Line = 0;
    std::uint64_t m_Distinct = 0;  // the next tag with --distinct
    std::uint64_t m_MonthLines = 1;  // with --month, the lines of this file
    int m_TagDigits = 1;
};

void WriteLogs(const Options& options) {
    LineMaker maker(options);
    const std::uint64_t perFile = options.size / options.files;
    std::string chunk;
    for (std::uint64_t file = 0; file < options.files; ++file) {
        char name[32];
        std::snprintf(name, sizeof name, "log_%05llu.log", static_cast<unsigned long long>(file));
        OutputFile out(options.folder + name);
        if (options.month) maker.BeginMonth(perFile / (options.lineLength + 1));
        for (std::uint64_t written = 0; written < perFile;) {
            chunk.clear();
            while (chunk.size() < (std::size_t{1} << 20) && written + chunk.size() < perFile) maker.Append(chunk);
            out.Write(chunk);
            written += chunk.size();
        }
    }
}

void WriteLongLine(const Options& options) {
    OutputFile out(options.folder + "long.log");
    out.Write("2026-12-18 06:00:00 pump: Active 12:00:07 ");
    std::string block(std::size_t{1} << 20, 'x');
    for (std::size_t i = 0; i < block.size(); i += 64) block[i] = ':';  // colons too, for the mark search
    for (std::uint64_t written = 0; written < options.longLine; written += block.size()) {
        out.Write(std::string_view(block).substr(0, std::min<std::uint64_t>(block.size(), options.longLine - written)));
    }
    out.Write("\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (mkdir(options.folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "generate_logs: %s: %s\n", options.folder.c_str(), std::strerror(errno));
        return 1;
    }
    if (options.longLine != 0) {
        WriteLongLine(options);
    } else {
        WriteLogs(options);
    }
    return 0;
}
