// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/result_reader.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::report {

namespace {

// Builds the what() sentence. BadLine has no opening of its own: it falls into the last branch
// with ReadResult, so a malformed line also reads as a result file that cannot be read, and only
// step() tells the two apart.
std::string Describe(SourceFailure::Step step, const std::string& path, const std::string& reason) {
    return std::string(step == SourceFailure::Step::OpenSource  ? "Cannot open the source \""
                       : step == SourceFailure::Step::AddCounts ? "Cannot add the counts of \""
                                                                : "Cannot read the result file \"") +
           path + "\": " + reason;
}

[[noreturn]] void ThrowBadLine(const std::string& path, std::uint64_t line, const std::string& reason) {
    throw SourceFailure(SourceFailure::Step::BadLine, path, "line " + std::to_string(line) + " " + reason);
}

// A count as a scan writes it: digits, no sign, no leading zero, in range.
// Returns false for anything else.
bool ParseCount(std::string_view digits, std::int32_t& count) {
    // A lone "0" is a valid count; "007" and an empty field are not.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    // from_chars would take a minus sign for a signed type, so the loop above has to rule it out
    // first. What is left to catch here is the range: "2147483647" passes, "2147483648" gives
    // result_out_of_range.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return ec == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

// The base class is initialised before the members, so Describe still sees `path` and `reason`
// whole; they are moved from only afterwards.
SourceFailure::SourceFailure(Step step, std::string path, std::string reason)
    : std::runtime_error(Describe(step, path, reason)), m_Step(step), m_Path(std::move(path)), m_Reason(std::move(reason)) {}

std::uint64_t MergeResultText(std::string_view text, const std::string& path, TagTable& table) {
    std::uint64_t lineNumber = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        ++lineNumber;
        const std::size_t lf = text.find('\n', begin);
        if (lf == std::string_view::npos) ThrowBadLine(path, lineNumber, "does not end in CR LF");
        if (lf == begin || text[lf - 1] != '\r') ThrowBadLine(path, lineNumber, "ends in LF without CR");
        const std::string_view line = text.substr(begin, lf - 1 - begin);
        begin = lf + 1;
        if (line.find('\r') != std::string_view::npos) ThrowBadLine(path, lineNumber, "holds a CR inside");
        if (line.empty() || line.front() != '\'') ThrowBadLine(path, lineNumber, "does not begin with an apostrophe");

        // From the right: acknowledged, active, inactive; the rest is the name.
        std::int32_t counts[3] = {};
        std::string_view rest = line.substr(1);
        // For `'P;1;4;5;6` the passes take 6, 5 and 4 into counts[2], counts[1] and counts[0], and
        // `rest` ends as "P;1", the name with its own semicolon.
        for (int i = 2; i >= 0; --i) {
            const std::size_t semicolon = rest.rfind(';');
            if (semicolon == std::string_view::npos) {
                ThrowBadLine(path, lineNumber, "has fewer than three counts after the name");
            }
            const std::string_view field = rest.substr(semicolon + 1);
            if (!ParseCount(field, counts[i])) {
                // Separates the two ways ParseCount fails: plain digits without a leading zero can
                // only be too large, while "007", "-1" or an empty field is not a plain number.
                const bool digitsOnly = !field.empty() && field.find_first_not_of("0123456789") == std::string_view::npos;
                ThrowBadLine(path, lineNumber,
                             digitsOnly && field.front() != '0'
                                 ? "has a count above 2,147,483,647: " + std::string(field)
                                 : "has a count that is not a plain decimal number: \"" + std::string(field) + "\"");
            }
            rest = rest.substr(0, semicolon);
        }
        try {
            table.AddTagCounts(rest, counts[0], counts[1], counts[2]);
        } catch (const std::overflow_error& overflow) {
            throw SourceFailure(SourceFailure::Step::AddCounts, path,
                                "line " + std::to_string(lineNumber) + ": " + overflow.what());
        }
    }
    return lineNumber;
}

// The whole content is read before the first line is merged, so a failure to open or read leaves
// `table` untouched.
std::uint64_t MergeResultFile(const std::string& path, TagTable& table) {
    const auto fail = [&](const std::string& reason) {
        throw SourceFailure(SourceFailure::Step::ReadResult, path, reason);
    };
    // c_str() ends at the first NUL for open(), which would then open a file with a shorter name
    // than the one given.
    if (path.find('\0') != std::string::npos) fail("its name holds a NUL character");
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(std::strerror(errno));
    std::string text;
    try {
        struct stat info {};
        if (fstat(fd, &info) != 0) fail(std::strerror(errno));
        // Opening a folder read-only succeeds, so it has to be recognised here.
        if (S_ISDIR(info.st_mode)) fail(std::strerror(EISDIR));
        if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) fail("it is neither a regular file nor a pipe");
        // The size only saves reallocations. The loop below reads until the end, so a file that
        // has grown since fstat is still read whole.
        if (S_ISREG(info.st_mode)) text.reserve(static_cast<std::size_t>(info.st_size));
        char block[1 << 16];
        for (;;) {
            const ssize_t got = read(fd, block, sizeof block);
            if (got < 0) {
                // A signal interrupted the read before any byte arrived; nothing is lost by trying
                // again.
                if (errno == EINTR) continue;
                fail(std::strerror(errno));
            }
            if (got == 0) break;
            text.append(block, static_cast<std::size_t>(got));
        }
    } catch (...) {
        // Also reached when append runs out of memory. Standard input was not opened here, so it
        // stays open on both ways out.
        if (!standardInput) close(fd);
        throw;
    }
    if (!standardInput) close(fd);
    return MergeResultText(text, path, table);
}

}  // namespace tavrix::report
