#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "statistics/tag_statistics.h"

namespace tavrix {

enum class ScanOutcome {
    Finished,  ///< "Result.skv" written, "Finished!" shown.
    Failed,    ///< Stopped by an error, which was shown; no result written.
    Stopped,   ///< The window asked to stop; nothing written, nothing shown.
};

/// What one run did, for front ends that report it.
struct ScanSummary {
    ScanOutcome outcome = ScanOutcome::Finished;
    std::uint64_t files = 0;   ///< log files opened
    std::uint64_t lines = 0;   ///< lines read from them
    std::uint64_t events = 0;  ///< lines that counted an event
    std::uint64_t bytes = 0;   ///< bytes read from them, counted a block at a time
};

/// What a scan run needs of the window that starts it. The window itself is
/// one implementation; tests record the calls, and other front ends print.
class ScanWindow {
public:
    virtual ~ScanWindow() = default;

    /// While disabled, the window and its controls take no input.
    virtual void DisableWindow() = 0;
    virtual void EnableWindow() = 0;
    virtual void ShowBusyPointer() = 0;
    virtual void ShowDefaultPointer() = 0;
    /// Repaints the whole window before returning.
    virtual void RedrawWindow() = 0;
    /// Lets the window handle the events waiting for it; `progress` tells how
    /// far the run has got. Returns false when the run must stop at once
    /// because the window is closing.
    virtual bool YieldToEvents(const ScanSummary& progress) = 0;
    /// The folder text exactly as typed (UTF-8), possibly empty.
    virtual std::string ReadFolderText() = 0;
    /// Shows the bare name of the log file whose reading begins.
    virtual void ShowFileName(std::string_view fileName) = 0;
    /// A modal information message; returns once the operator dismissed it.
    virtual void ShowInformation(std::string_view text) = 0;
    /// A modal critical message for a failed scan; returns once dismissed.
    virtual void ShowError(std::string_view text) = 0;
};

/// Lines read between two yields to the window.
inline constexpr int kLinesPerYield = 10;

/// The text shown when a scan has written its result.
inline constexpr std::string_view kFinishedMessage = "Finished!";

/// Stores the records of a completed run; given the table and the scanned
/// folder (ending in "/"). Throws std::runtime_error, with a message naming
/// what could not be stored and why, when it fails.
using ResultWriter = std::function<void(const TagTable& tagNames, const std::string& scanPath)>;

/// The scan that "Begin Scan" starts. Disables the window with the busy
/// pointer, redraws and yields twice; empties `tagNames`; reads every log file
/// of the folder typed into the window (see ListLogFiles) line by line,
/// counting each event into `tagNames` and yielding after every tenth line of
/// each file; writes "Result.skv" into the folder; restores the pointer,
/// enables the window and shows "Finished!". Any failure (a folder that cannot
/// be listed, a log that cannot be opened or read, a counter overflow, a
/// result file that cannot be written) ends the run early: the window is
/// restored and the error, naming the path and the reason, is shown instead,
/// and no result is written. Never throws. `tagNames` keeps the run's records
/// until the next run. `writeResult` stores them, by default as "Result.skv";
/// its failure fails the run like any other.
ScanSummary RunScan(ScanWindow& window, TagTable& tagNames, const ResultWriter& writeResult = WriteResultFile);

}  // namespace tavrix
