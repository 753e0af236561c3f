// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "cli/console_front_end.h"

#include <algorithm>
#include <cstdio>

#include "line/utf8.h"

namespace tavrix::cli {

namespace {

// Whether the character of `length` bytes at the start of `text` is one a
// terminal acts on rather than shows: C0, DEL, or C1 (U+0080 to U+009F,
// which some terminals take as ESC sequences).
bool IsControl(std::string_view text, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 1) return lead < 0x20 || lead == 0x7F;
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '\v': out += "\\v"; return;
        default: break;
    }
    const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                          static_cast<char>('0' + (byte & 7))};
    out.append(octal, sizeof octal);
}

}  // namespace

std::string QuoteName(std::string_view name) {
    bool plain = true;
    for (std::size_t at = 0; at < name.size() && plain;) {
        const std::size_t length = Utf8SequenceLength(name.substr(at));
        plain = length > 0 && !IsControl(name.substr(at), length);
        at += length;
    }
    if (plain) return std::string(name);

    // Printable runs go in single quotes; each run of bytes that may not be
    // shown goes between them as $'...' with C escapes, as the shell reads
    // them back.
    std::string out;
    bool inQuotes = false;  // inside '...'
    bool inEscape = false;  // inside $'...'
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length = Utf8SequenceLength(name.substr(at));
        const bool shown = length > 0 && !IsControl(name.substr(at), length);
        if (length == 0) length = 1;
        if (shown) {
            if (inEscape) {
                out += '\'';
                inEscape = false;
            }
            if (name[at] == '\'') {
                // A quote ends the quoted run, stands escaped, and a new run begins.
                if (inQuotes) out += '\'';
                out += "\\'";
                inQuotes = false;
            } else {
                if (!inQuotes) out += '\'';
                inQuotes = true;
                out.append(name.substr(at, length));
            }
        } else {
            if (inQuotes) {
                out += '\'';
                inQuotes = false;
            } else if (!inEscape && out.empty()) {
                out += "''";  // the way ls begins a name that starts unprintable
            }
            if (!inEscape) out += "$'";
            inEscape = true;
            for (std::size_t i = 0; i < length; ++i) AppendEscaped(out, static_cast<unsigned char>(name[at + i]));
        }
        at += length;
    }
    if (inQuotes || inEscape) out += '\'';
    return out;
}

std::string ConsoleMessage(const ScanError& error, std::string_view program) {
    const auto about = [&](const char* what) {
        return std::string(program) + ": " + what + ' ' + QuoteName(error.path) + ": " + error.Reason();
    };
    switch (error.step) {
        case ScanStep::ListFolder: return about("cannot list folder");
        case ScanStep::OpenLog: return about("cannot open log file");
        case ScanStep::ReadLog: return about("cannot read log file");
        case ScanStep::CountEvents: return about("cannot count events of log file");
        case ScanStep::WriteResult: return about("cannot write result file");
    }
    return std::string(program) + ": " + error.Reason();
}

bool TerminalTakesControls(const char* term) {
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::string FormatByteCount(std::uint64_t bytes) {
    constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 1023.95 would print as "1024.0"; step up before that happens.
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string FormatProgress(const Progress& progress, std::size_t columns) {
    std::string line = "file " + std::to_string(progress.fileNumber) + " of " + std::to_string(progress.totalFiles) +
                       ", " + FormatByteCount(progress.bytesDone) + " of " + FormatByteCount(progress.totalBytes);
    if (progress.seconds > 0 && progress.bytesDone > 0) {
        const double perSecond = static_cast<double>(progress.bytesDone) / progress.seconds;
        line += ", " + FormatByteCount(static_cast<std::uint64_t>(perSecond)) + "/s";
    }
    line += ": ";
    line += QuoteName(progress.fileName);
    // A line as wide as the terminal makes it wrap, and "\r" would then
    // return only to the start of the wrapped part.
    const std::size_t limit = columns > 0 ? columns - 1 : 0;
    if (line.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    return line;
}

namespace {

std::string Counted(std::uint64_t count, std::string_view one) {
    std::string text = std::to_string(count) + ' ' + std::string(one);
    if (count != 1) text += 's';
    return text;
}

}  // namespace

std::string FormatSummaryLine(std::string_view scanPath, const ScanSummary& summary, std::size_t tags, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    return QuoteName(scanPath) + ": " + Counted(summary.files, "file") + ", " + Counted(summary.lines, "line") +
           ", " + Counted(summary.events, "event") + ", " + Counted(tags, "tag") + ", " + time;
}

ConsoleFrontEnd::ConsoleFrontEnd(std::ostream& errors, Options options)
    : m_Errors(errors), m_Options(std::move(options)) {}

void ConsoleFrontEnd::BeginScan() { m_Start = m_Options.now(); }

void ConsoleFrontEnd::EraseProgress() {
    if (!m_LineShown) return;
    if (m_Options.eraseSequence) {
        m_Errors << "\r\033[K";
    } else {
        m_Errors << '\r' << std::string(m_ShownBytes, ' ') << '\r';
    }
    m_Errors << std::flush;
    m_LineShown = false;
}

bool ConsoleFrontEnd::YieldToEvents(const ScanSummary& progress) {
    // The run counts bytes a block at a time, so most yields bring nothing new
    // to show, and those should not even read the clock.
    if (progress.bytes == m_BytesRead) return true;
    m_BytesRead = progress.bytes;
    if (m_FileNumber != 0) Draw(false);
    return true;
}

bool ConsoleFrontEnd::KeepResponsive(const ScanSummary& progress) { return YieldToEvents(progress); }

void ConsoleFrontEnd::BeginLogFile(const LogListing& listing, std::size_t index) {
    if (index > 0) m_BytesBeforeFile += listing.files[index - 1].size;
    m_FileNumber = index + 1;
    m_FileName = listing.files[index].name;
    m_TotalFiles = listing.files.size();
    m_TotalBytes = listing.totalBytes;
    Draw(index == 0);
}

void ConsoleFrontEnd::EndScan(const ScanSummary& summary) {
    EraseProgress();
    if (summary.outcome == ScanOutcome::Failed && summary.error) {
        m_Errors << ConsoleMessage(*summary.error, m_Options.programName) << '\n' << std::flush;
    }
}

void ConsoleFrontEnd::Draw(bool force) {
    if (!m_Options.showProgress) return;
    const Clock::time_point now = m_Options.now();
    if (!force && now - m_LastDraw < kRedrawInterval) return;
    m_LastDraw = now;
    Progress progress;
    progress.fileName = m_FileName;
    progress.fileNumber = m_FileNumber;
    progress.totalFiles = m_TotalFiles;
    // A file that grew since it was listed may carry the bytes read past the total.
    progress.bytesDone = std::max(m_BytesRead, m_BytesBeforeFile);
    progress.totalBytes = std::max(m_TotalBytes, progress.bytesDone);
    progress.seconds = std::chrono::duration<double>(now - m_Start).count();
    const std::string line = FormatProgress(progress, m_Options.columns);
    m_Errors << '\r' << line;
    if (m_Options.eraseSequence) {
        m_Errors << "\033[K";
    } else if (m_LineShown && m_ShownBytes > line.size()) {
        m_Errors << std::string(m_ShownBytes - line.size(), ' ');  // what is left of a longer line
    }
    m_Errors << std::flush;
    m_ShownBytes = std::max(line.size(), m_LineShown ? m_ShownBytes : 0);
    m_LineShown = true;
}

}  // namespace tavrix::cli
