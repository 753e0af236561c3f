// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "scan/log_folder.h"
#include "scan/scan_error.h"
#include "formats/result_file.h"
#include "statistics/tag_table.h"

namespace tavrix {

enum class ScanOutcome {
    Finished,  ///< The result was stored.
    Failed,    ///< Stopped by an error; no result stored.
    Stopped,   ///< The front end asked to stop; nothing stored.
};

/// What one run did, for front ends that report it.
struct ScanSummary {
    ScanOutcome outcome = ScanOutcome::Finished;
    std::uint64_t files = 0;   ///< log files opened
    std::uint64_t lines = 0;   ///< lines read from them
    std::uint64_t events = 0;  ///< lines that counted an event
    std::uint64_t bytes = 0;   ///< bytes read from them, counted a block at a time
    std::optional<ScanError> error;  ///< what failed, with ScanOutcome::Failed
};

/// What a scan run needs of the front end that starts it: the window, the
/// console of tavrix-scan, the report. Tests record the calls.
class ScanFrontEnd {
public:
    virtual ~ScanFrontEnd() = default;

    /// The run begins. Until EndScan the front end takes no input that could
    /// start another run, and it shows at once that it is busy (the window
    /// disables itself, shows the busy pointer and repaints).
    virtual void BeginScan() = 0;
    /// Lets the front end handle the events waiting for it; `progress` tells
    /// how far the run has got. Returns false when the run must stop at once
    /// because the front end is closing.
    virtual bool YieldToEvents(const ScanSummary& progress) = 0;
    /// A chance to answer the user now and then, apart from the yields:
    /// between two log files, every few thousand entries of a listing, and
    /// after every block read of a log, so that a front end stays alive on a
    /// folder of a million one-line logs or a line of gigabytes. It is called
    /// far more often than anyone can notice, so a front end does its work
    /// only when enough time has passed (the window handles its events, the
    /// console redraws its progress line). Returns false when the run must
    /// stop at once because the front end is closing.
    virtual bool KeepResponsive(const ScanSummary& progress) = 0;
    /// The folder text exactly as typed (bytes, UTF-8 from the window),
    /// possibly empty.
    virtual std::string ReadFolderText() = 0;
    /// Reading of the log file `listing.files[index]` begins. `listing` is
    /// the run's own, and stays valid until EndScan.
    virtual void BeginLogFile(const LogListing& listing, std::size_t index) = 0;
    /// The run is over: `summary.outcome` says how, and with
    /// ScanOutcome::Failed `summary.error` says what failed. The front end
    /// takes input again and tells the end of the run (the window restores
    /// the pointer, enables itself and then shows "Finished!" or the error,
    /// returning once the operator dismissed it).
    virtual void EndScan(const ScanSummary& summary) = 0;
};

/// Lines read between two yields to the front end.
inline constexpr int kLinesPerYield = 10;

/// The text shown when a scan has written its result.
inline constexpr std::string_view kFinishedMessage = "Finished!";

/// Stores the records of a completed run another way than as "Result.skv"
/// (standard output, say); given the table and the scanned folder (ending in
/// "/"). Throws when it fails: a ScanFailure as it is, a std::system_error as
/// ScanStep::WriteResult of the folder's "Result.skv" with its error number,
/// any other exception as ScanStep::WriteResult with its text as the reason.
using ResultWriter = std::function<void(const TagTable& tagNames, const std::string& scanPath)>;

/// Inside a handler of what a ResultWriter for `scanPath` threw: that
/// exception as the scan reports it (see ResultWriter; running out of memory
/// says that the result of the folder does not fit).
ScanError ResultWriteError(const std::string& scanPath);

/// The scan that "Begin Scan" starts. Begins the run at the front end and
/// yields twice; empties `tagNames`; opens the folder typed into the front
/// end once and, through that descriptor, lists it (see ListLogFiles) and
/// reads every log file of it line by line, counting each event into
/// `tagNames` and yielding after every tenth line of each file; gives the
/// front end its other chances to stay responsive (see
/// ScanFrontEnd::KeepResponsive); writes "Result.skv" into the same folder
/// (see WriteResultFile), or, when given, hands the table to `writeResult`;
/// ends the run at the front end. Any failure (a folder that cannot be
/// listed or does not exist, a log that cannot be opened or read, a counter
/// overflow, memory that runs out, a result that cannot be stored) ends the
/// run early with ScanOutcome::Failed and the error in the summary; nothing
/// is stored then. Never throws. `tagNames` keeps the run's records until the
/// next run.
ScanSummary RunScan(ScanFrontEnd& frontEnd, TagTable& tagNames, const ResultWriter& writeResult = {});

}  // namespace tavrix
