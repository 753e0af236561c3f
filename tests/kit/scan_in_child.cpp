// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan_in_child.h"

#include <sstream>

#include "front_ends.h"

namespace tavrix::test {

namespace {

// Runs a scan in a child process and brings its result back to the parent as text. The callable
// given to RunInChild scans with a front end that notes each log file begun, then returns its
// findings as one string. The parent parses that string field by field in the order it was
// written, so writer and reader must change together.
class HookedFrontEnd : public RecordingFrontEnd {
public:
    HookedFrontEnd(std::string folderText, const std::function<void(std::string_view)>& onFileName)
        : RecordingFrontEnd(std::move(folderText)), m_OnFileName(onFileName) {}

    void BeginLogFile(const LogListing& listing, std::size_t index) override {
        RecordingFrontEnd::BeginLogFile(listing, index);
        const std::string& fileName = listing.files[index].name;
        shown.push_back(fileName);
        if (m_OnFileName) m_OnFileName(fileName);
    }

    std::vector<std::string> shown;

private:
    // Held by reference, so the hooks given to ScanInChild must outlive the front end.
    const std::function<void(std::string_view)>& m_OnFileName;
};

}  // namespace

ChildScan ScanInChild(const std::string& folderText, const ChildScanHooks& hooks, std::chrono::seconds timeout) {
    ChildScan scan;
    scan.child = RunInChild(
        [&] {
            if (hooks.beforeScan) hooks.beforeScan();
            HookedFrontEnd window(folderText, hooks.onFileName);
            TagTable table;
            // Counted once the front end and the table exist, so the two counts differ only by
            // what the scan leaves open.
            const int before = OpenDescriptorCount();
            const ScanSummary summary = test::ScanAndStore(window, table);
            const int after = OpenDescriptorCount();
            // One field per line; the free-form fields go last.
            std::ostringstream out;
            out << static_cast<int>(summary.outcome) << '\n' << before << '\n' << after << '\n';
            // The count goes ahead of the names so that the parent knows how many lines to take.
            out << window.shown.size() << '\n';
            for (const std::string& name : window.shown) out << name << '\n';
            out << window.Last() << '\n';
            out << (hooks.afterScan ? hooks.afterScan() : std::string());
            return out.str();
        },
        timeout);
    // An early return leaves the defaults in place: outcome Failed and both descriptor counts -1.
    if (!scan.child.exited) return scan;

    std::istringstream in(scan.child.output);
    int outcome = 0;
    std::size_t shown = 0;
    in >> outcome >> scan.descriptorsBefore >> scan.descriptorsAfter >> shown;
    // Reading the count stops before its newline; unskipped, that newline would make the first
    // name read empty.
    in.ignore(1);
    scan.outcome = static_cast<ScanOutcome>(outcome);
    for (std::size_t i = 0; i < shown; ++i) {
        std::getline(in, scan.filesShown.emplace_back());
    }
    std::getline(in, scan.last);
    // Takes all that remains, line breaks included, so the afterScan text may span several lines.
    std::ostringstream rest;
    rest << in.rdbuf();
    scan.extra = rest.str();
    return scan;
}

}  // namespace tavrix::test
