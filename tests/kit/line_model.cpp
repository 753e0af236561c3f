// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line_model.h"

#include <memory>
#include <sstream>

#include "line/event_line.h"
#include "line/line_splitter.h"

namespace tavrix::model {

namespace {

// Text helpers with 1-based positions, each doing exactly what its name says.

long Len(const std::string& s) { return static_cast<long>(s.size()); }

// p must lie in 1 to Len(s); nothing here checks it, so callers test the bound first.
char CharAt(const std::string& s, long p) { return s[static_cast<std::size_t>(p - 1)]; }

// The characters from position p to the end; empty when p lies past the end.
std::string Mid(const std::string& s, long p) {
    std::string out;
    for (long i = p; i <= Len(s); ++i) out += CharAt(s, i);
    return out;
}

// At most n characters from position p.
std::string Mid(const std::string& s, long p, long n) {
    std::string out;
    // Whichever bound comes first ends the copy: position 3 and n = 5 of "abcd" give "cd". With n
    // of 0 or less the result is empty, which Trim and Item rely on.
    for (long i = p; i <= Len(s) && i < p + n; ++i) out += CharAt(s, i);
    return out;
}

// Lowest position at or after `start` where t occurs in s, or 0.
long InStr(long start, const std::string& s, const std::string& t) {
    // A start past the end is "not found" rather than an error, so Item may search on from just
    // behind a delimiter that ends the text.
    if (s.empty() || start > Len(s)) return 0;
    // The last position tried is the one where t still fits. An empty t has no character that
    // could differ, so it is found at `start` itself.
    for (long p = start; p + Len(t) - 1 <= Len(s); ++p) {
        bool same = true;
        for (long k = 1; k <= Len(t); ++k) {
            if (CharAt(s, p + k - 1) != CharAt(t, k)) same = false;
        }
        if (same) return p;
    }
    return 0;
}

// Only spaces go; tabs and other control characters stay. For three spaces, `first` ends at 4 and
// `last` stays at 3, so the length asked of Mid is 0 and the result is empty.
std::string Trim(const std::string& s) {
    long first = 1;
    while (first <= Len(s) && CharAt(s, first) == ' ') ++first;
    long last = Len(s);
    while (last >= first && CharAt(s, last) == ' ') --last;
    return Mid(s, first, last - first + 1);
}

// Changes only the ASCII letters a to z, whatever the locale. Bytes from 128 up stay as they are,
// so tags that differ in such bytes remain different.
std::string UCase(const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

// Shows at most 200 bytes but gives the full size. Quotes, backslashes and bytes outside printable
// ASCII appear as two hexadecimal digits, a tab as \x09. The loop variable must be unsigned, since
// a negative char shifted by 4 would index before the digits.
std::string Printable(std::string_view text) {
    std::ostringstream out;
    out << '"';
    for (unsigned char c : text.substr(0, 200)) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            out << c;
        } else {
            out << "\\x" << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
        }
    }
    out << (text.size() > 200 ? "\"..." : "\"") << " (" << text.size() << " bytes)";
    return out.str();
}

}  // namespace

// Works byte by byte with no state but the current line. "a\n\rb" gives "a", an empty line and
// "b", because only CR followed by LF is a single line end, not the reverse.
std::vector<std::string> SplitLines(std::string_view stream) {
    const std::string s(stream);
    std::vector<std::string> lines;
    std::string current;
    for (long i = 1; i <= Len(s); ++i) {
        const char c = CharAt(s, i);
        if (c == '\r') {
            lines.push_back(current);
            current.clear();
            if (i + 1 <= Len(s) && CharAt(s, i + 1) == '\n') ++i;
        } else if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // A last line without a line end still counts, but only if it has at least one byte.
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// A detected delimiter is written back to the caller's `Delimiter`, so a second call with the same
// variable no longer detects. For field 2 of "a;b;c", `start` moves from 1 to 3 to 5, no further
// ";" is found, and the field runs to the end: "c".
std::string Item(const std::string& InString, int ItemNo, std::string& Delimiter) {
    if (Delimiter.empty()) {
        if (InStr(1, InString, "\t") > 0) {
            Delimiter.assign(1, '\t');
        } else if (InStr(1, InString, ";") > 0) {
            Delimiter.assign(1, ';');
        }
    }
    // If neither tab nor ";" was detected, the delimiter is still empty and is found where the
    // search starts, so every field comes out empty.
    long pos = InStr(1, InString, Delimiter);
    long start = 1;
    long n = ItemNo;
    while (n > 0 && pos > 0) {
        start = pos + Len(Delimiter);
        pos = InStr(start, InString, Delimiter);
        n = n - 1;
    }
    // n is still above 0 when the text has too few fields, and a negative ItemNo never enters the
    // loop; both give the empty text.
    if (n != 0) return "";
    if (pos == 0) pos = Len(InString) + 1;
    return Mid(InString, start, pos - start);
}

// From "2026-12-18 10:00:00 ab: Active 12:00:07 T1" the first 19 characters are dropped, leaving
// "ab: Active 12:00:07 T1". Its field 1 between colons is " Active 12", whose first word gives
// kind 1. `tagName` is written only when an event is found.
int InterpretEventLine(const std::string& line, std::string& tagName) {
    const std::string remainder = Trim(Mid(line, 20));
    std::string colon = ":";
    const std::string field = Item(remainder, 1, colon);
    std::string space = " ";
    const std::string word = UCase(Item(Trim(field), 0, space));
    int kind = -1;
    if (word == "INACTIVE") kind = 0;
    if (word == "ACTIVE") kind = 1;
    if (word == "ACKNOWLEDGED") kind = 2;
    if (kind == -1) return -1;

    // Looks for the first colon with another colon three places on, as in hh:mm:ss. In "ab: Active
    // 12:00:07 T1" the colon at 3 fails, while 14 has its partner at 17, so the tag is read from
    // position 20, just past the seconds.
    long p = InStr(1, remainder, ":");
    while (p != 0) {
        if (p + 3 <= Len(remainder) && CharAt(remainder, p + 3) == ':') break;
        p = InStr(p + 1, remainder, ":");
    }
    if (p == 0) return -1;
    tagName = UCase(Trim(Mid(remainder, p + 6)));
    return kind;
}

// Tags keep the order of their first event across all contents. The kind is the index into
// `counts`, so the columns are inactive, active, acknowledged: a single active event of T1 gives
// 'T1;0;1;0.
std::string ResultOf(const std::vector<std::string>& logContents) {
    struct Record {
        std::string name;
        long counts[3] = {0, 0, 0};
    };
    std::vector<Record> records;
    for (const std::string& content : logContents) {
        // Each content is split by itself, so an unfinished last line never joins the first line
        // of the next content.
        for (const std::string& line : SplitLines(content)) {
            std::string tag;
            const int kind = InterpretEventLine(line, tag);
            if (kind < 0) continue;
            std::size_t i = 0;
            while (i < records.size() && records[i].name != tag) ++i;
            if (i == records.size()) records.push_back(Record{tag});
            records[i].counts[kind] += 1;
        }
    }
    std::string out;
    for (const Record& r : records) {
        out += "'" + r.name + ";" + std::to_string(r.counts[0]) + ";" + std::to_string(r.counts[1]) + ";" +
               std::to_string(r.counts[2]) + "\r\n";
    }
    return out;
}

namespace {

// The program's splitter fed with blocks whose sizes repeat `sizes`. Every
// block is its own heap allocation of exactly its size, so that a sanitizer
// sees any read past it.
std::vector<std::string> ProgramLines(std::string_view bytes, const std::vector<std::size_t>& sizes,
                                      CarryMode mode = CarryMode::WholeLine) {
    std::vector<std::string> lines;
    // The line must be copied: the view may point into a block that is freed at the end of its
    // round.
    const auto collect = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    LineSplitter splitter(mode);
    std::size_t at = 0;
    // The sizes repeat and the last block is cut to what is left: 12 bytes with sizes 1, 7, 2, 3
    // arrive as 1, 7, 2 and 2. A size of 0 would never advance, so `sizes` must hold positive
    // numbers only.
    for (std::size_t k = 0; at < bytes.size(); ++k) {
        const std::size_t size = std::min(sizes[k % sizes.size()], bytes.size() - at);
        const std::unique_ptr<char[]> block(new char[size]);
        bytes.copy(block.get(), size, at);
        splitter.Feed(std::string_view(block.get(), size), collect);
        at += size;
    }
    splitter.Finish(collect);
    return lines;
}

std::string CompareLines(std::string_view bytes, const std::vector<std::string>& expected) {
    // Blocks of one byte put every CR and its LF into different blocks; the last entry feeds all
    // bytes at once.
    const std::vector<std::vector<std::size_t>> blockings = {
        {1}, {2}, {3}, {7}, {1, 7, 2, 3}, {16}, {bytes.empty() ? 1 : bytes.size()}};
    for (const auto& sizes : blockings) {
        const std::vector<std::string> got = ProgramLines(bytes, sizes);
        if (got == expected) continue;
        std::ostringstream out;
        out << "lines differ with blocks of " << sizes.front() << (sizes.size() > 1 ? " and others" : "")
            << ": program " << got.size() << ", model " << expected.size();
        // If one list is merely longer, no differing line is found here and the message gives just
        // the two counts.
        for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
            if (got[i] != expected[i]) {
                out << "; line " << i + 1 << " program " << Printable(got[i]) << " model " << Printable(expected[i]);
                break;
            }
        }
        return out.str();
    }
    return {};
}

// The splitter as the scan runs it keeps only what the rule needs of a line
// that spans blocks: each line it hands over must be the same event, with the
// same tag, as the model's line.
std::string CompareCondensedLines(std::string_view bytes, const std::vector<std::string>& expected) {
    const std::vector<std::vector<std::size_t>> blockings = {{1}, {2}, {3}, {7}, {1, 7, 2, 3}, {16}, {5, 64, 1}};
    for (const auto& sizes : blockings) {
        const std::vector<std::string> got = ProgramLines(bytes, sizes, CarryMode::EventOnly);
        std::ostringstream out;
        out << "condensed lines with blocks of " << sizes.front() << (sizes.size() > 1 ? " and others" : "") << ": ";
        if (got.size() != expected.size()) {
            out << "program " << got.size() << " lines, model " << expected.size();
            return out.str();
        }
        // The texts may differ, since a condensed line is shorter by design; what has to agree is
        // the kind and, for an event, the tag.
        for (std::size_t i = 0; i < got.size(); ++i) {
            std::string modelTag;
            std::string programTag;
            // Inside this namespace the plain name means the model's function; the program's one
            // needs the tavrix:: in front. Without it the model would be compared with itself.
            const int modelKind = InterpretEventLine(expected[i], modelTag);
            const int programKind = tavrix::InterpretEventLine(got[i], programTag);
            if (modelKind == programKind && (modelKind < 0 || modelTag == programTag)) continue;
            out << "line " << i + 1 << " " << Printable(expected[i]) << " stands as " << Printable(got[i])
                << ": program kind " << programKind << " tag " << Printable(programTag) << ", model kind "
                << modelKind << " tag " << Printable(modelTag);
            return out.str();
        }
    }
    return {};
}

std::string CompareLine(const std::string& line) {
    std::string modelTag;
    // Model tags are in upper case, so this lower-case text can never equal one: an event for
    // which the program sets no tag shows up as a difference.
    std::string programTag = "stale";
    const int modelKind = InterpretEventLine(line, modelTag);
    const int programKind = tavrix::InterpretEventLine(line, programTag);
    if (modelKind == programKind && (modelKind < 0 || modelTag == programTag)) return {};
    std::ostringstream out;
    out << "line " << Printable(line) << ": program kind " << programKind << " tag " << Printable(programTag)
        << ", model kind " << modelKind << " tag " << Printable(modelTag);
    return out.str();
}

// Reads its arguments from the bytes: the first gives a delimiter length of 0 to 3, then come the
// delimiter, one byte for the field number and the text. The bytes 1, ";", 2, "a;b;c" ask for
// field 2, "c". Input too short for this counts as agreement.
std::string CompareItem(std::string_view bytes) {
    if (bytes.empty()) return {};
    const std::size_t delimiterLength = static_cast<unsigned char>(bytes[0]) % 4;
    if (bytes.size() < 2 + delimiterLength) return {};
    const std::string delimiter(bytes.substr(1, delimiterLength));
    // The signed remainder gives -5 to 5, so negative field numbers are tried as well.
    const int itemNo = static_cast<signed char>(bytes[1 + delimiterLength]) % 6;
    const std::string inString(bytes.substr(2 + delimiterLength));
    // Item may change its delimiter, so each side gets its own copy, and the two are compared
    // afterwards along with the fields.
    std::string modelDelimiter = delimiter;
    std::string programDelimiter = delimiter;
    const std::string modelField = Item(inString, itemNo, modelDelimiter);
    const std::string programField = tavrix::Item(inString, itemNo, programDelimiter);
    if (modelField == programField && modelDelimiter == programDelimiter) return {};
    std::ostringstream out;
    out << "Item(" << Printable(inString) << ", " << itemNo << ", " << Printable(delimiter) << "): program "
        << Printable(programField) << " leaving " << Printable(programDelimiter) << ", model " << Printable(modelField)
        << " leaving " << Printable(modelDelimiter);
    return out.str();
}

}  // namespace

// Each check runs only while the ones before it found nothing. The line rule is therefore compared
// on the model's lines only once both splitters are known to agree on them.
std::string CompareWithProgram(std::string_view bytes) {
    const std::vector<std::string> lines = SplitLines(bytes);
    std::string difference = CompareLines(bytes, lines);
    if (difference.empty()) difference = CompareCondensedLines(bytes, lines);
    for (std::size_t i = 0; difference.empty() && i < lines.size(); ++i) difference = CompareLine(lines[i]);
    if (difference.empty()) difference = CompareItem(bytes);
    return difference;
}

std::string RandomLogText(std::mt19937& random, std::size_t pieces) {
    // The NUL piece is built with a count because the literal "\0" would turn into an empty
    // string. Neighbouring pieces can merge, so "\r" followed by "\n" becomes one line end.
    static const std::vector<std::string> kPieces = {
        "2026-12-18 10:00:00", "2026-12-18 10:00:00 ab: ", " ab:", ":", "::", " ", "   ", "\t", "Active", "ACTIVE",
        "inactive", "InActive", "Acknowledged", "ACKNOWLEDGED", "activ", "12:00:07", "1:02:03", "12:00:0", " t7",
        "T 3", "x", ";", "\r", "\n", "\r\n", "\n\r", std::string(1, '\0'), "\xff", "\x80\xe4", "\xc3\xa9"};
    std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        // One piece in eight is a single random byte.
        if (pick(random) % 8 == 0) {
            text += static_cast<char>(byte(random));
        } else {
            text += kPieces[pick(random)];
        }
    }
    return text;
}

}  // namespace tavrix::model
