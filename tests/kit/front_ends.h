// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scan/result_store.h"
#include "scan/scan_run.h"

namespace tavrix::test {

/// A front end that answers the run at once and keeps nothing but how it
/// ended, so that the run costs only the scan itself and its own bookkeeping
/// shows in no figure. Benchmarks use it too.
class NullFrontEnd : public ScanFrontEnd {
public:
    explicit NullFrontEnd(std::string folder) : folderText(std::move(folder)) {}
    void BeginScan() override {}
    bool YieldToEvents(const ScanSummary&) override { return true; }
    bool KeepResponsive(const ScanSummary&) override { return true; }
    void BeginLogFile(const LogListing&, std::size_t) override {}
    void EndScan(const ScanSummary& summary) override { error = summary.error; }

    /// The folder the test scans, as typed.
    std::string folderText;
    /// The error of the last run, if it failed.
    std::optional<ScanError> error;
};

/// A front end that writes down every call the scan run makes of it, as
/// "begin", "yield", "file a.log", and at the end "finished",
/// "stopped" or "error <the error as the window words it>".
class RecordingFrontEnd : public ScanFrontEnd {
public:
    explicit RecordingFrontEnd(std::string folder) : folderText(std::move(folder)) {}

    /// The folder the test scans, as typed.
    std::string folderText;
    std::vector<std::string> calls;
    /// Called at every yield; returning false asks the run to stop.
    std::function<bool()> onYield = [] { return true; };
    /// The error of the last failed run.
    std::optional<ScanError> error;
    /// How often the run called KeepResponsive; kept apart from `calls`, so
    /// that the yields of a run read as they always did.
    std::size_t keepResponsiveCalls = 0;
    /// Called at every KeepResponsive; returning false asks the run to stop.
    std::function<bool()> onKeepResponsive = [] { return true; };

    void BeginScan() override { calls.emplace_back("begin"); }
    bool YieldToEvents(const ScanSummary&) override {
        calls.emplace_back("yield");
        return onYield();
    }
    bool KeepResponsive(const ScanSummary&) override {
        ++keepResponsiveCalls;
        return onKeepResponsive();
    }
    void BeginLogFile(const LogListing& listing, std::size_t index) override {
        calls.emplace_back("file " + listing.files[index].name);
    }
    void EndScan(const ScanSummary& summary) override {
        switch (summary.outcome) {
            case ScanOutcome::Finished: calls.emplace_back("finished"); break;
            case ScanOutcome::Stopped: calls.emplace_back("stopped"); break;
            case ScanOutcome::Failed:
                error = summary.error;
                calls.emplace_back("error " + (summary.error ? DescribeScanError(*summary.error) : std::string()));
                break;
        }
    }

    /// The last call, which for a completed run tells how it ended.
    const std::string& Last() const { return calls.back(); }
};

/// The window's scan of the folder of `frontEnd` into `table`: one file after
/// the other, the result stored as Result.skv.
template <class FrontEnd>
ScanSummary ScanAndStore(FrontEnd& frontEnd, TagTable& table) {
    return RunScan(frontEnd, frontEnd.folderText, CountingStrategy::OneFileAfterTheOther(), {table}, StoreResultFile);
}

/// The same in pieces on `threads` threads, as tavrix-scan -j counts.
template <class FrontEnd>
ScanSummary ScanAndStoreInPieces(FrontEnd& frontEnd, TagTable& table, unsigned threads, std::uint64_t chunkBytes = 0) {
    return RunScan(frontEnd, frontEnd.folderText, CountingStrategy::InPieces(threads, chunkBytes), {table},
                   StoreResultFile);
}

}  // namespace tavrix::test
