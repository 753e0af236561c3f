// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scan/scan_run.h"

namespace tavrix::test {

/// A front end that answers the run at once and keeps nothing but how it
/// ended, so that the run costs only the scan itself and its own bookkeeping
/// shows in no figure. Benchmarks use it too.
class NullFrontEnd : public ScanFrontEnd {
public:
    explicit NullFrontEnd(std::string folderText) : m_FolderText(std::move(folderText)) {}
    void BeginScan() override {}
    bool YieldToEvents(const ScanSummary&) override { return true; }
    bool KeepResponsive(const ScanSummary&) override { return true; }
    std::string ReadFolderText() override { return m_FolderText; }
    void BeginLogFile(const LogListing&, std::size_t) override {}
    void EndScan(const ScanSummary& summary) override { error = summary.error; }

    /// The error of the last run, if it failed.
    std::optional<ScanError> error;

private:
    std::string m_FolderText;
};

/// A front end that writes down every call the scan run makes of it, as
/// "begin", "yield", "read", "file a.log", and at the end "finished",
/// "stopped" or "error <the error as the window words it>".
class RecordingFrontEnd : public ScanFrontEnd {
public:
    explicit RecordingFrontEnd(std::string folderText) : m_FolderText(std::move(folderText)) {}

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
    std::string ReadFolderText() override {
        calls.emplace_back("read");
        return m_FolderText;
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

private:
    std::string m_FolderText;
};

}  // namespace tavrix::test
