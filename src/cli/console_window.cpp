#include "cli/console_window.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include <sys/stat.h>

#include "scan/log_folder.h"

namespace tavrix::cli {

std::string ConsoleMessage(std::string_view error) {
    std::string message(kProgramName);
    message += ": ";
    // The scan run words its errors as `Cannot <doing> the <thing> "<path>": <reason>`.
    constexpr std::string_view kOpening = "Cannot ";
    const std::size_t open = error.find(" \"");
    const std::size_t close = open == std::string_view::npos ? open : error.find("\": ", open + 2);
    if (!error.starts_with(kOpening) || close == std::string_view::npos) {
        message += error;
        return message;
    }
    message += "cannot";
    // Articles read well in a sentence and only lengthen a terse diagnostic.
    std::string_view words = error.substr(kOpening.size() - 1, open - (kOpening.size() - 1));
    while (!words.empty()) {
        words.remove_prefix(1);  // the space before the word
        const std::string_view word = words.substr(0, words.find(' '));
        words.remove_prefix(word.size());
        if (word == "the") continue;
        message += ' ';
        message += word;
    }
    message += ' ';
    message += error.substr(open + 2, close - (open + 2));
    message += ": ";
    message += error.substr(close + 3);
    return message;
}

std::string FormatByteCount(std::uint64_t bytes) {
    constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 1023.95 would print as "1024.0"; step up before that happens.
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string FormatProgress(const Progress& progress, std::size_t columns) {
    std::string line = "file " + std::to_string(progress.fileNumber) + " of " + std::to_string(progress.totalFiles) +
                       ", " + FormatByteCount(progress.bytesDone) + " of " + FormatByteCount(progress.totalBytes);
    if (progress.seconds > 0 && progress.bytesDone > 0) {
        const double perSecond = static_cast<double>(progress.bytesDone) / progress.seconds;
        line += ", " + FormatByteCount(static_cast<std::uint64_t>(perSecond)) + "/s";
    }
    line += ": ";
    line += progress.fileName;
    // A line as wide as the terminal makes it wrap, and "\r" would then
    // return only to the start of the wrapped part.
    const std::size_t limit = columns > 0 ? columns - 1 : 0;
    if (line.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    return line;
}

namespace {

std::string Counted(std::uint64_t count, std::string_view one) {
    std::string text = std::to_string(count) + ' ' + std::string(one);
    if (count != 1) text += 's';
    return text;
}

}  // namespace

std::string FormatSummaryLine(std::string_view scanPath, const ScanSummary& summary, std::size_t tags, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    return std::string(scanPath) + ": " + Counted(summary.files, "file") + ", " + Counted(summary.lines, "line") +
           ", " + Counted(summary.events, "event") + ", " + Counted(tags, "tag") + ", " + time;
}

ConsoleWindow::ConsoleWindow(std::string folderText, std::ostream& errors, Options options)
    : m_FolderText(std::move(folderText)), m_Errors(errors), m_Options(std::move(options)) {}

void ConsoleWindow::DisableWindow() { m_Start = m_Options.now(); }

void ConsoleWindow::EraseProgress() {
    if (!m_LineShown) return;
    m_Errors << "\r\033[K" << std::flush;
    m_LineShown = false;
}

bool ConsoleWindow::YieldToEvents(const ScanSummary& progress) {
    // The run counts bytes a block at a time, so most yields bring nothing new
    // to show, and those should not even read the clock.
    if (progress.bytes == m_BytesRead) return true;
    m_BytesRead = progress.bytes;
    if (!m_FileName.empty()) Draw(false);
    return true;
}

std::string ConsoleWindow::ReadFolderText() {
    if (m_Options.showProgress) {
        try {
            const std::string scanPath = MakeScanPath(m_FolderText);
            m_Names = ListLogFiles(scanPath);
            for (const std::string& name : m_Names) {
                struct stat info {};
                const std::uint64_t size =
                    stat((scanPath + name).c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
                m_Sizes.push_back(size);
                m_TotalBytes += size;
            }
        } catch (const std::exception&) {
            // The run lists the folder again and reports the error itself.
            m_Names.clear();
            m_Sizes.clear();
            m_TotalBytes = 0;
        }
    }
    return m_FolderText;
}

void ConsoleWindow::ShowFileName(std::string_view fileName) {
    // Should the folder have changed since it was listed, a file's size is
    // only counted when the run read the file that was listed in its place.
    const std::uint64_t previous = m_FileNumber - 1;
    if (m_FileNumber > 0 && previous < m_Names.size() && m_Names[previous] == m_FileName) {
        m_BytesBeforeFile += m_Sizes[previous];
    }
    ++m_FileNumber;
    m_FileName.assign(fileName);
    Draw(m_FileNumber == 1);
}

void ConsoleWindow::ShowError(std::string_view text) { m_Errors << ConsoleMessage(text) << '\n' << std::flush; }

void ConsoleWindow::Draw(bool force) {
    if (!m_Options.showProgress) return;
    const Clock::time_point now = m_Options.now();
    if (!force && now - m_LastDraw < kRedrawInterval) return;
    m_LastDraw = now;
    Progress progress;
    progress.fileName = m_FileName;
    progress.fileNumber = m_FileNumber;
    // Files that appeared after the listing still count, with an unknown size.
    progress.totalFiles = std::max<std::uint64_t>(m_Names.size(), m_FileNumber);
    progress.bytesDone = std::max(m_BytesRead, m_BytesBeforeFile);
    progress.totalBytes = std::max(m_TotalBytes, progress.bytesDone);
    progress.seconds = std::chrono::duration<double>(now - m_Start).count();
    m_Errors << '\r' << FormatProgress(progress, m_Options.columns) << "\033[K" << std::flush;
    m_LineShown = true;
}

}  // namespace tavrix::cli
