#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scan/scan_run.h"

namespace tavrix::test {

/// A window that writes down every operation the scan run asks of it, as
/// "disable", "busy", "redraw", "yield", "read", "file a.log", "default",
/// "enable", "info Finished!" or "error <text>".
class RecordingWindow : public ScanWindow {
public:
    explicit RecordingWindow(std::string folderText) : m_FolderText(std::move(folderText)) {}

    std::vector<std::string> calls;
    /// Called at every yield; returning false asks the run to stop.
    std::function<bool()> onYield = [] { return true; };

    void DisableWindow() override { calls.emplace_back("disable"); }
    void EnableWindow() override { calls.emplace_back("enable"); }
    void ShowBusyPointer() override { calls.emplace_back("busy"); }
    void ShowDefaultPointer() override { calls.emplace_back("default"); }
    void RedrawWindow() override { calls.emplace_back("redraw"); }
    bool YieldToEvents(const ScanSummary&) override {
        calls.emplace_back("yield");
        return onYield();
    }
    std::string ReadFolderText() override {
        calls.emplace_back("read");
        return m_FolderText;
    }
    void ShowFileName(std::string_view fileName) override { calls.emplace_back("file " + std::string(fileName)); }
    void ShowInformation(std::string_view text) override { calls.emplace_back("info " + std::string(text)); }
    void ShowError(std::string_view text) override { calls.emplace_back("error " + std::string(text)); }

    /// The last call, which for a completed run is its message.
    const std::string& Last() const { return calls.back(); }

private:
    std::string m_FolderText;
};

}  // namespace tavrix::test
