// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "scan/scan_run.h"

namespace tavrix::cli {

/// The name the command gives itself in its messages.
inline constexpr std::string_view kProgramName = "tavrix-scan";

/// `name` as it may be written to a terminal: unchanged when it holds no
/// control character (C0, DEL or C1) and is valid UTF-8, which is nearly
/// always; otherwise quoted the way `ls --quoting-style=shell-escape` quotes
/// it, so that neither a line end nor an escape sequence reaches the terminal
/// and the name can be pasted into a shell: 'x'$'\n''y', ''$'\033''[2J.log',
/// 'caf'$'\351''.log'. Spaces and shell characters alone do not make a name
/// quoted, so the messages of ordinary names read as they always did.
std::string QuoteName(std::string_view name);

/// A scan error in the usual command-line form,
/// `tavrix-scan: cannot open log file /x/a.log: Permission denied`, the
/// command named `program` and the path shown by QuoteName. No line end.
std::string ConsoleMessage(const ScanError& error, std::string_view program = kProgramName);

/// Whether a terminal of the type `term` (the value of TERM, null when it is
/// unset) takes control sequences: not when it is unset, empty or "dumb".
bool TerminalTakesControls(const char* term);

/// A byte count for people: "512 B" below 1 KiB, else one decimal in KiB,
/// MiB, GiB or TiB ("1.5 MiB").
std::string FormatByteCount(std::uint64_t bytes);

/// Where a scan has got, as the progress line shows it.
struct Progress {
    std::string_view fileName;     ///< the log file being read
    std::uint64_t fileNumber = 0;  ///< its place in the listing, from 1
    std::uint64_t totalFiles = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t totalBytes = 0;
    double seconds = 0;  ///< since the scan began
};

/// The progress line, "file 2 of 5, 1.5 MiB of 3.0 MiB, 12.0 MiB/s: b.log"
/// (the name shown by QuoteName),
/// without throughput until time has passed and bytes were read, cut to fewer than `columns`
/// bytes (never inside a UTF-8 sequence) so that the terminal does not wrap
/// it. No line end.
std::string FormatProgress(const Progress& progress, std::size_t columns);

/// The closing line of one scanned folder,
/// "/x/logs/: 3 files, 1234 lines, 56 events, 7 tags, 0.12 s", the folder
/// shown by QuoteName. No line end.
std::string FormatSummaryLine(std::string_view scanPath, const ScanSummary& summary, std::size_t tags, double seconds);

/// The scan run's front end on a console: errors go to `errors` in the usual
/// form, and, when asked for, a
/// progress line is kept up to date on the same stream (a terminal): drawn
/// for the first log file, redrawn at most every 100 ms when another file
/// begins or the run reports more bytes read, and erased when the run ends.
/// The run is never asked to stop.
class ConsoleFrontEnd : public ScanFrontEnd {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        /// The command whose errors the front end prints.
        std::string_view programName = kProgramName;
        bool showProgress = false;
        std::size_t columns = 80;  ///< the terminal's width
        /// Whether the terminal takes ESC [ K (erase to the end of the line);
        /// without, the progress line is overwritten with spaces instead.
        bool eraseSequence = true;
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
    };

    /// The least time between two drawings of the progress line.
    static constexpr Clock::duration kRedrawInterval = std::chrono::milliseconds(100);

    ConsoleFrontEnd(std::ostream& errors, Options options);

    /// Starts the clock of the throughput.
    void BeginScan() override;
    bool YieldToEvents(const ScanSummary& progress) override;
    /// Redraws the progress line as a yield does, so that it moves on within
    /// a long line too and between the files of a folder of tiny ones.
    bool KeepResponsive(const ScanSummary& progress) override;
    /// Takes the totals of the progress line from the run's listing.
    void BeginLogFile(const LogListing& listing, std::size_t index) override;
    /// Erases the progress line and prints the error of a failed run; the
    /// caller's closing line stands in for "Finished!".
    void EndScan(const ScanSummary& summary) override;

    /// Erases the progress line, if one is shown, so that other output (the
    /// result lines on a shared terminal) starts on a clean line.
    void EraseProgress();

private:
    void Draw(bool force);

    std::ostream& m_Errors;
    Options m_Options;
    Clock::time_point m_Start{};
    Clock::time_point m_LastDraw{};
    bool m_LineShown = false;
    std::size_t m_ShownBytes = 0;  // of the progress line last drawn

    std::string_view m_FileName;  // in the run's listing
    std::uint64_t m_FileNumber = 0;
    std::uint64_t m_TotalFiles = 0;
    std::uint64_t m_TotalBytes = 0;
    std::uint64_t m_BytesBeforeFile = 0;  // listed sizes of the files already read
    std::uint64_t m_BytesRead = 0;        // as the run last reported
};

}  // namespace tavrix::cli
