// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_sources.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>

#include "formats/result_reader.h"
#include "scan/log_folder.h"
#include "scan/scan_error.h"
#include "scan/scan_run.h"

namespace tavrix::report {

namespace {

void AddTable(const TagTable& from, TagTable& into, const std::string& path) {
    try {
        for (const cTagName& record : from.Records()) {
            into.AddTagCounts(record.m_TagName, record.m_InactiveEvents, record.m_ActiveEvents, record.m_AckedEvents);
        }
    } catch (const std::overflow_error& overflow) {
        throw SourceFailure(SourceFailure::Step::AddCounts, path, overflow.what());
    }
}

// Whether MergeSource takes `path` for a folder, looked at once: a look that
// fails is the source's error (OpenSource), whatever a second might find.
bool LookAtSource(const std::string& path) {
    if (path == "-" || path.find('\0') != std::string::npos) return false;  // read (and refused) as a file
    if (!path.empty() && path.back() == '/') return true;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw SourceFailure(SourceFailure::Step::OpenSource, path, std::strerror(errno));
    return S_ISDIR(info.st_mode);
}

}  // namespace

bool IsFolderSource(const std::string& path) {
    if (path == "-") return false;  // standard input, even beside a folder named "-"
    struct stat info {};
    if (!path.empty() && path.back() == '/') return true;
    return path.find('\0') == std::string::npos && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

ReportSource MergeSource(const std::string& path, TagTable& merged, const FrontEndFactory& makeFrontEnd,
                         const CountingStrategy& counting, alarms::ReportTimeline* timeline) {
    ReportSource source;
    if (!LookAtSource(path)) {
        source.path = path;
        source.kind = ReportSource::Kind::ResultFile;
        source.lines = MergeResultFile(path, merged);
        source.tags = source.lines;  // one record a line
        return source;
    }

    source.kind = ReportSource::Kind::Folder;
    source.path = MakeScanPath(path);
    const std::unique_ptr<ScanFrontEnd> frontEnd = makeFrontEnd(path);
    // The first source is scanned straight into the merged table, which the
    // run empties first anyway: one table less in memory for one folder.
    TagTable scanned;
    const bool direct = merged.empty();
    TagTable& target = direct ? merged : scanned;
    Timeline scannedTimeline;
    const ScanSummary summary =
        RunScan(*frontEnd, path, counting, {target, timeline != nullptr ? &scannedTimeline : nullptr});
    if (summary.outcome != ScanOutcome::Finished) {
        throw ScanFailure(summary.error.value_or(OtherError(ScanStep::ListFolder, source.path, "the scan stopped")));
    }
    source.files = summary.files;
    source.lines = summary.lines;
    source.tags = target.size();
    if (!direct) AddTable(scanned, merged, source.path);
    if (timeline != nullptr) timeline->AddSource(target, std::move(scannedTimeline), merged);
    return source;
}

}  // namespace tavrix::report
