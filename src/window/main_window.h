// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "line/event_line.h"
#include "scan/scan_run.h"
#include "statistics/tag_table.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace tavrix {

/// The title of the program's messages.
inline constexpr char kApplicationTitle[] = "Tavrix_Statistics";

/// The text shown when a scan has stored its result.
inline constexpr std::string_view kFinishedMessage = "Finished!";

/// The program's one window: the folder field, the "Begin Scan" button and
/// the field that shows the log file being read. It owns the tag table of
/// the last scan and is the front end of the scan run that its button starts.
class Tavrix_Statistics_Main : public QWidget, public ScanFrontEnd {
    Q_OBJECT

public:
    explicit Tavrix_Statistics_Main(QWidget* parent = nullptr);
    ~Tavrix_Statistics_Main() override;

    /// Shows a message box modally and returns once it is answered. Tests
    /// replace it to read and answer the box without an operator.
    using MessageShower = std::function<void(QMessageBox&)>;
    void SetMessageShower(MessageShower shower);

    /// The field splitter of the line rule; it uses nothing of the window.
    static std::string Item(std::string_view InString, int ItemNo, std::string& Delimiter) {
        return tavrix::Item(InString, ItemNo, Delimiter);
    }

    QLineEdit* Text_ScanPath;
    QLineEdit* Text_FileName;
    QPushButton* Command1;
    /// Label[1] captions the folder field, Label[0] the file name field.
    std::array<QLabel*, 2> Label;

    /// The records of the last scan, kept until the next one starts.
    TagTable m_TagNames;

    // The scan run's front end.
    /// Disables the window, shows the busy pointer and repaints at once.
    void BeginScan() override;
    /// Handles waiting events, but at most once per kYieldInterval: the run
    /// yields every ten lines, far more often than a person can notice, and
    /// looking for events costs more than reading ten lines. Even the clock
    /// is read only every kYieldsPerClockRead yields, and always at the
    /// first yield of a run. Returns false once a close request has come in.
    bool YieldToEvents(const ScanSummary& progress) override;
    /// Handles waiting events once kYieldInterval has passed since they were
    /// last handled, reading the clock each time: it is called between
    /// files, while listing and after each block read, far less often than
    /// the yields. This keeps the window repainting and taking a close
    /// request on a folder of a million one-line logs or a line of
    /// gigabytes, which never reach the tenth line that brings a yield.
    /// Returns false once a close request has come in.
    bool KeepResponsive(const ScanSummary& progress) override;
    /// Shows the file's name in Text_FileName, without a repaint of its own.
    void BeginLogFile(const LogListing& listing, std::size_t index) override;
    /// Restores the default pointer and enables the window; then shows
    /// "Finished!" or, for a failed run, the error as a critical message.
    void EndScan(const ScanSummary& summary) override;

    static constexpr std::chrono::milliseconds kYieldInterval{10};
    /// Reading the clock costs about as much as cutting ten lines; 32 yields
    /// are some 320 lines, well under a millisecond of reading.
    static constexpr int kYieldsPerClockRead = 32;

public slots:
    /// "Begin Scan": runs one scan of the folder typed into Text_ScanPath.
    void Command1_Click();

protected:
    /// Closing while a scan runs stops the scan at its next yield, without
    /// writing a result, and then closes the window.
    void closeEvent(QCloseEvent* event) override;

private:
    MessageShower m_ShowMessage;
    bool m_Scanning = false;
    bool m_CloseRequested = false;
    QPointer<QWidget> m_FocusBeforeScan;
    std::chrono::steady_clock::time_point m_LastEventsHandled;
    int m_YieldsSinceClockRead = 0;
};

}  // namespace tavrix
