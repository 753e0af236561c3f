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
#include "statistics/tag_table.h"
#include "statistics/timeline.h"

namespace tavrix {

enum class ScanOutcome {
    Finished,  ///< Counted, and stored where the caller asked.
    Failed,    ///< Stopped by an error; nothing stored.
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

/// What a run needs of the front end that watches it (the window, the console):
/// it is told where the run is and may ask it to stop. Every call comes on the
/// thread that called RunScan.
class ScanFrontEnd {
public:
    virtual ~ScanFrontEnd() = default;

    /// The run begins; until EndScan the front end starts no other run.
    virtual void BeginScan() = 0;
    /// Twice at the start and after every tenth line of each log: handle the
    /// events waiting. Returns false to stop the run.
    virtual bool YieldToEvents(const ScanSummary& progress) = 0;
    /// Now and then besides the yields (between files, while listing, after
    /// every block read), so that no folder or line stalls the front end.
    /// Called often: act only when enough time has passed. False stops the run.
    virtual bool KeepResponsive(const ScanSummary& progress) = 0;
    /// Reading of `listing.files[index]` begins; `listing` lives until EndScan.
    virtual void BeginLogFile(const LogListing& listing, std::size_t index) = 0;
    /// The run is over and its result stored, or not: `summary` says which.
    virtual void EndScan(const ScanSummary& summary) = 0;
};

/// Lines read between two yields to the front end.
inline constexpr int kLinesPerYield = 10;

/// How the run counts the logs: one file after the other with the exact yield
/// cadence (the window, -j 1), or in pieces cut at line ends on several threads.
struct CountingStrategy {
    unsigned threads = 1;          ///< 1: one file after the other
    std::uint64_t chunkBytes = 0;  ///< the pieces' size; 0 picks one from the folder's size

    static CountingStrategy OneFileAfterTheOther() { return {}; }
    /// `threads` 0 stands for AvailableProcessors().
    static CountingStrategy InPieces(unsigned threads, std::uint64_t chunkBytes = 0);
};

/// Where a run's events go: counted into `table`, and, when `timeline` is
/// given, each event with its time (or as untimed) into it, in listing and line order.
struct EventSinks {
    TagTable& table;
    Timeline* timeline = nullptr;
};

/// Stores the table of a completed run (Result.skv, say) in the folder the run
/// opened; called before EndScan. Throws ScanFailure when it cannot.
using ResultStore = std::function<void(const TagTable& table, const ScanFolder& folder)>;

/// The scan of the folder `folderText` names (see MakeScanPath): begins at the
/// front end and yields twice, empties the sinks, lists the folder, counts its
/// logs as `strategy` says, stores the table with `store` when given and ends
/// at the front end. Never throws: a failure ends the run as ScanOutcome::Failed.
ScanSummary RunScan(ScanFrontEnd& frontEnd, std::string_view folderText, const CountingStrategy& strategy,
                    EventSinks sinks, const ResultStore& store = {});

/// The processors this process may run on (its affinity mask), at least 1.
unsigned AvailableProcessors();

/// Whether the runs in pieces with a timeline that follow keep up to 32 MiB
/// of the chunks their timed events waited in for the run after them (a
/// folder after another: its chunks need not be made again), or give them
/// back at once, as by default. `false` also gives back those kept.
void KeepEventChunksForTheNextRun(bool keep);

}  // namespace tavrix
