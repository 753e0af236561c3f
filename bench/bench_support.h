#pragma once

// What the scan benchmarks share: a window that does nothing, the process's
// resident memory, and the one line of figures that bench/run.sh reads.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "scan/scan_run.h"
#include "statistics/tag_statistics.h"

namespace tavrix::bench {

/// A window that answers the scan at once and shows nothing, so that the run
/// costs only the scan itself. It remembers an error so the benchmark can fail.
class NullWindow : public ScanWindow {
public:
    explicit NullWindow(std::string folder) : m_Folder(std::move(folder)) {}
    void DisableWindow() override {}
    void EnableWindow() override {}
    void ShowBusyPointer() override {}
    void ShowDefaultPointer() override {}
    void RedrawWindow() override {}
    bool YieldToEvents(const ScanSummary&) override { return true; }
    std::string ReadFolderText() override { return m_Folder; }
    void ShowFileName(std::string_view) override {}
    void ShowInformation(std::string_view) override {}
    void ShowError(std::string_view text) override { error.assign(text); }

    std::string error;

private:
    std::string m_Folder;
};

/// A field of /proc/self/status ("VmRSS", "VmHWM") in KiB, or -1.
inline long StatusKilobytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

/// Sets the peak back to the current resident size, so the peak that follows
/// belongs to the scan rather than to start-up.
inline void ResetPeakResident() {
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

using Clock = std::chrono::steady_clock;

/// Prints the figures of one scan as "key=value" pairs on one line: seconds,
/// tags; rest_kb (resident before the scan), after_kb (after it, the tag table
/// still held), peak_kb (highest during it).
inline void PrintFigures(double seconds, std::size_t tags, long restKb, long afterKb, long peakKb) {
    std::printf("seconds=%.6f tags=%zu rest_kb=%ld after_kb=%ld peak_kb=%ld\n", seconds, tags, restKb, afterKb, peakKb);
}

}  // namespace tavrix::bench
