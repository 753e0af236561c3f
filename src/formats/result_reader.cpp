// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "formats/result_reader.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsutil/file_descriptor.h"

namespace tavrix::formats {

namespace {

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
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return ec == std::errc() && end == digits.data() + digits.size();
}

// A scan bounds a tag by its memory alone, so a line may be of any length;
// past this many bytes a line begun is looked at as it grows, and held only
// while it can still be one as a scan writes it.
constexpr std::size_t kHeldUnlooked = std::size_t{1} << 20;

// Throws for the line `lineNumber` begun in `carry` once it can no longer be
// a scan's line: no apostrophe first, or a CR inside (but as its last byte,
// which CR LF may end). `looked`: the bytes before it hold no such CR.
void LookAtLineBegun(const std::string& carry, std::size_t& looked, const std::string& path,
                     std::uint64_t lineNumber) {
    if (carry.front() != '\'') ThrowBadLine(path, lineNumber, "does not begin with an apostrophe");
    const std::size_t cr = carry.find('\r', looked);
    if (cr != std::string::npos && cr + 1 < carry.size()) ThrowBadLine(path, lineNumber, "holds a CR inside");
    looked = carry.size() - 1;
}

// Merges one line of a result file into `table`: its bytes up to and with
// the LF that ends it, or the last bytes of the file when they end in none.
void MergeLine(std::string_view whole, std::uint64_t lineNumber, const std::string& path, TagTable& table) {
    if (whole.back() != '\n') ThrowBadLine(path, lineNumber, "does not end in CR LF");
    if (whole.size() < 2 || whole[whole.size() - 2] != '\r') ThrowBadLine(path, lineNumber, "ends in LF without CR");
    const std::string_view line = whole.substr(0, whole.size() - 2);
    if (line.find('\r') != std::string_view::npos) ThrowBadLine(path, lineNumber, "holds a CR inside");
    if (line.empty() || line.front() != '\'') ThrowBadLine(path, lineNumber, "does not begin with an apostrophe");

    // From the right: acknowledged, active, inactive; the rest is the name.
    std::int32_t counts[3] = {};
    std::string_view rest = line.substr(1);
    for (int i = 2; i >= 0; --i) {
        const std::size_t semicolon = rest.rfind(';');
        if (semicolon == std::string_view::npos) {
            ThrowBadLine(path, lineNumber, "has fewer than three counts after the name");
        }
        const std::string_view field = rest.substr(semicolon + 1);
        if (!ParseCount(field, counts[i])) {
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

}  // namespace

SourceFailure::SourceFailure(Step step, std::string path, std::string reason)
    : std::runtime_error(Describe(step, path, reason)), m_Step(step), m_Path(std::move(path)), m_Reason(std::move(reason)) {}

std::uint64_t MergeResultText(std::string_view text, const std::string& path, TagTable& table) {
    std::uint64_t lineNumber = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        ++lineNumber;
        const std::size_t lf = text.find('\n', begin);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        MergeLine(text.substr(begin, end - begin), lineNumber, path, table);
        begin = end;
    }
    return lineNumber;
}

std::uint64_t MergeResultFile(const std::string& path, TagTable& table) {
    const auto fail = [&](const std::string& reason) {
        throw SourceFailure(SourceFailure::Step::ReadResult, path, reason);
    };
    if (path.find('\0') != std::string::npos) fail("its name holds a NUL character");
    // "-": a copy of standard input's descriptor, so that closing it leaves standard input open.
    const FileDescriptor file(path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                          : open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) fail(std::strerror(errno));
    // A closed standard input is held by a descriptor opened for writing only.
    if (path == "-" && (fcntl(file.get(), F_GETFL) & O_ACCMODE) == O_WRONLY) fail("standard input is closed");
    struct stat info {};
    if (fstat(file.get(), &info) != 0) fail(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) fail(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) fail("it is neither a regular file nor a pipe");

    // One block and the start of one line at a time, whatever the size of
    // the file (a sparse terabyte, an endless pipe).
    std::uint64_t lineNumber = 0;
    std::string carry;      // the bytes of a line begun in an earlier block
    std::size_t looked = 0;  // of them, those LookAtLineBegun has seen
    try {
        std::vector<char> block(std::size_t{1} << 16);
        for (;;) {
            const ssize_t got = read(file.get(), block.data(), block.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                fail(std::strerror(errno));
            }
            if (got == 0) break;
            std::string_view data(block.data(), static_cast<std::size_t>(got));
            while (!data.empty()) {
                const std::size_t lf = data.find('\n');
                const std::size_t take = lf == std::string_view::npos ? data.size() : lf + 1;
                if (lf == std::string_view::npos) {
                    carry.append(data);
                    if (carry.size() > kHeldUnlooked) LookAtLineBegun(carry, looked, path, lineNumber + 1);
                    break;
                }
                ++lineNumber;
                if (carry.empty()) {
                    MergeLine(data.substr(0, take), lineNumber, path, table);
                } else {
                    carry.append(data.substr(0, take));
                    MergeLine(carry, lineNumber, path, table);
                    carry.clear();
                    looked = 0;
                    if (carry.capacity() > kHeldUnlooked) std::string().swap(carry);  // a long line's memory back
                }
                data.remove_prefix(take);
            }
        }
        if (!carry.empty()) MergeLine(carry, ++lineNumber, path, table);
    } catch (const std::bad_alloc&) {
        fail("out of memory at line " + std::to_string(lineNumber + 1));
    }
    return lineNumber;
}

}  // namespace tavrix::formats
