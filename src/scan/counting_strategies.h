// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The contract between RunScan and its ways of counting: what a way is given
// and what it answers. The ways read their logs through log_reader.h, which
// knows nothing of the run.

#pragma once

#include <cstdint>

#include "scan/log_folder.h"
#include "scan/scan_run.h"

namespace tavrix::detail {

/// The ways of counting, for RunScan. Each counts the logs of `listing` into
/// the sinks, tells the front end of each file and keeps `summary` up to date;
/// throws ScanFailure for a failure of the folder's logs.
struct CountContext {
    ScanFrontEnd& frontEnd;
    const ScanFolder& folder;
    const LogListing& listing;
    EventSinks sinks;
    ScanSummary& summary;
};

enum class Counted {
    All,         ///< every log was counted
    Stopped,     ///< the front end asked to stop
    CountAgain,  ///< (in pieces only) something failed: count again one file after the other
};

/// One file after the other, with the exact yield cadence.
Counted CountOneFileAfterTheOther(CountContext& context);

/// In pieces on `threads` threads (2 or more), merged in listing and piece
/// order; gives Counted::CountAgain, having released all it held, on any failure.
Counted CountInPieces(CountContext& context, unsigned threads, std::uint64_t chunkBytes);

}  // namespace tavrix::detail
