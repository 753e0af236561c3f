#include "report/report_sources.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

#include "report/result_reader.h"
#include "scan/log_folder.h"
#include "scan/scan_run.h"

namespace tavrix::report {

namespace {

// The scan's window operations for a run nobody watches: the folder is the
// source, the run is never stopped, and the error is kept for the caller.
class QuietWindow : public ScanWindow {
public:
    explicit QuietWindow(std::string folder) : m_Folder(std::move(folder)) {}
    void DisableWindow() override {}
    void EnableWindow() override {}
    void ShowBusyPointer() override {}
    void ShowDefaultPointer() override {}
    void RedrawWindow() override {}
    bool YieldToEvents(const ScanSummary&) override { return true; }
    std::string ReadFolderText() override { return m_Folder; }
    void ShowFileName(std::string_view) override {}
    void ShowInformation(std::string_view) override {}
    void ShowError(std::string_view text) override { m_Error.assign(text); }
    const std::string& Error() const { return m_Error; }

private:
    std::string m_Folder;
    std::string m_Error;
};

// In place of writing Result.skv: the table stays with the caller. A folder
// that does not exist lists no log file, so it is caught here, where the
// result file would have failed to be written.
void KeepTable(const TagTable&, const std::string& scanPath) {
    struct stat info {};
    if (stat(scanPath.c_str(), &info) != 0) {
        throw std::runtime_error("Cannot list the folder \"" + scanPath + "\": " + std::strerror(errno));
    }
}

void AddTable(const TagTable& from, TagTable& into, const std::string& path) {
    try {
        for (const cTagName& record : from.Records()) {
            into.AddTagCounts(record.m_TagName, record.m_InactiveEvents, record.m_ActiveEvents, record.m_AckedEvents);
        }
    } catch (const std::overflow_error& overflow) {
        throw std::runtime_error("Cannot add the counts of the folder \"" + path + "\": " + overflow.what());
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
    QuietWindow window(path);
    // The first source is scanned straight into the merged table, which the
    // run empties first anyway: one table less in memory for one folder.
    TagTable scanned;
    const bool direct = merged.empty();
    TagTable& target = direct ? merged : scanned;
    const ScanSummary summary = RunScan(window, target, KeepTable);
    if (summary.outcome != ScanOutcome::Finished) throw std::runtime_error(window.Error());
    source.files = summary.files;
    source.lines = summary.lines;
    source.tags = target.size();
    if (!direct) AddTable(scanned, merged, source.path);
    return source;
}

}  // namespace tavrix::report
