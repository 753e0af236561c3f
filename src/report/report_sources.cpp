#include "report/report_sources.h"

#include <stdexcept>
#include <utility>

#include <sys/stat.h>

#include "report/result_reader.h"
#include "scan/log_folder.h"
#include "scan/scan_error.h"
#include "scan/scan_run.h"

namespace tavrix::report {

namespace {

// The scan's front end for a run that nobody watches: the folder is the
// source, the run is never stopped, and its end is told by the summary that
// RunScan returns.
class QuietFrontEnd : public ScanFrontEnd {
public:
    explicit QuietFrontEnd(std::string folder) : m_Folder(std::move(folder)) {}
    void BeginScan() override {}
    bool YieldToEvents(const ScanSummary&) override { return true; }
    std::string ReadFolderText() override { return m_Folder; }
    void BeginLogFile(const LogListing&, std::size_t) override {}
    void EndScan(const ScanSummary&) override {}

private:
    std::string m_Folder;
};

// In place of writing Result.skv: the table stays where the run counted it.
void KeepTable(const TagTable&, const std::string&) {}

void AddTable(const TagTable& from, TagTable& into, const std::string& path) {
    try {
        for (const cTagName& record : from.Records()) {
            into.AddTagCounts(record.m_TagName, record.m_InactiveEvents, record.m_ActiveEvents, record.m_AckedEvents);
        }
    } catch (const std::overflow_error& overflow) {
        throw SourceFailure(SourceFailure::Step::AddCounts, path, overflow.what());
    }
}

}  // namespace

ReportSource MergeSource(const std::string& path, TagTable& merged) {
    ReportSource source;
    struct stat info {};
    if (path.find('\0') != std::string::npos || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        source.path = path;
        source.kind = ReportSource::Kind::ResultFile;
        source.lines = MergeResultFile(path, merged);
        source.tags = source.lines;  // one record a line
        return source;
    }

    source.kind = ReportSource::Kind::Folder;
    source.path = MakeScanPath(path);
    QuietFrontEnd frontEnd(path);
    // The first source is scanned straight into the merged table, which the
    // run empties first anyway: one table less in memory for one folder.
    TagTable scanned;
    const bool direct = merged.empty();
    TagTable& target = direct ? merged : scanned;
    const ScanSummary summary = RunScan(frontEnd, target, KeepTable);
    if (summary.outcome != ScanOutcome::Finished) {
        throw ScanFailure(summary.error.value_or(OtherError(ScanStep::ListFolder, source.path, "the scan stopped")));
    }
    source.files = summary.files;
    source.lines = summary.lines;
    source.tags = target.size();
    if (!direct) AddTable(scanned, merged, source.path);
    return source;
}

}  // namespace tavrix::report
