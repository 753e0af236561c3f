// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/scan_run.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "scan/log_folder.h"
#include "scan/counting_strategies.h"

namespace tavrix {

unsigned AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

CountingStrategy CountingStrategy::InPieces(unsigned threads, std::uint64_t chunkBytes) {
    return CountingStrategy{threads == 0 ? AvailableProcessors() : threads, chunkBytes};
}

namespace {

void EmptySinks(EventSinks& sinks) {
    sinks.table.ClearTagNames();
    if (sinks.timeline != nullptr) {
        const bool keepUntimed = sinks.timeline->keepUntimed;
        *sinks.timeline = Timeline{};
        sinks.timeline->keepUntimed = keepUntimed;
    }
}

// The front end's summary of a count that is started over: nothing of the
// first attempt is left in it.
void ForgetProgress(ScanSummary& summary) {
    summary.files = summary.lines = summary.events = summary.bytes = 0;
}

}  // namespace

ScanSummary RunScan(ScanFrontEnd& frontEnd, std::string_view folderText, const CountingStrategy& strategy,
                    EventSinks sinks, const ResultStore& store) {
    ScanSummary summary;
    const auto end = [&](ScanOutcome outcome) {
        summary.outcome = outcome;
        frontEnd.EndScan(summary);
        return summary;
    };

    frontEnd.BeginScan();
    if (!frontEnd.YieldToEvents(summary) || !frontEnd.YieldToEvents(summary)) return end(ScanOutcome::Stopped);

    EmptySinks(sinks);
    std::string scanPath;
    try {
        scanPath = MakeScanPath(std::string(folderText));
        if (scanPath.find('\0') != std::string::npos) {
            throw ScanFailure(OtherError(ScanStep::ListFolder, scanPath, "its name holds a NUL character"));
        }
        const ScanFolder folder(scanPath);
        bool stopped = false;
        const LogListing listing = ListLogFiles(
            folder, [&] { return frontEnd.KeepResponsive(summary); }, &stopped);
        if (stopped) return end(ScanOutcome::Stopped);

        detail::CountContext context{frontEnd, folder, listing, sinks, summary};
        detail::Counted counted = strategy.threads > 1
                                      ? detail::CountInPieces(context, strategy.threads, strategy.chunkBytes)
                                      : detail::CountOneFileAfterTheOther(context);
        if (counted == detail::Counted::CountAgain) {
            // Whatever failed in pieces (a log, a counter's limit, memory,
            // descriptors, threads), one file after the other finds the
            // failure as the window meets it, or needs less and succeeds. The
            // attempt in pieces has released all it held by now.
            EmptySinks(sinks);
            ForgetProgress(summary);
            counted = detail::CountOneFileAfterTheOther(context);
        }
        if (counted == detail::Counted::Stopped) return end(ScanOutcome::Stopped);
        if (store) {
            try {
                store(sinks.table, folder);
            } catch (const ScanFailure&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw ScanFailure(OtherError(ScanStep::WriteResult, scanPath, "the result does not fit in memory"));
            } catch (const std::exception& error) {
                throw ScanFailure(OtherError(ScanStep::WriteResult, scanPath, error.what()));
            }
        }
    } catch (const ScanFailure& failure) {
        summary.error = failure.error();
        return end(ScanOutcome::Failed);
    } catch (const std::bad_alloc&) {
        // Anything else that runs out (the folder's path, the run's own
        // buffers) still ends the run as a failure that the front end shows.
        summary.error = OtherError(ScanStep::ListFolder, scanPath, "out of memory");
        return end(ScanOutcome::Failed);
    }
    return end(ScanOutcome::Finished);
}

}  // namespace tavrix
