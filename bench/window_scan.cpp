// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// One scan of a folder through the real window on the offscreen platform:
// the folder typed into its field, its button clicked, every yield and
// widget update included; only the closing message box is not shown.
// Prints the figures of bench_support.h.
//
//   window_scan FOLDER

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "bench_support.h"
#include "window/main_window.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_scan FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    using namespace tavrix;

    Tavrix_Statistics_Main window;
    QString message;
    window.SetMessageShower([&](QMessageBox& box) { message = box.text(); });
    window.show();
    QApplication::processEvents();
    window.Text_ScanPath->setText(QString::fromLocal8Bit(argv[1]));

    bench::ResetPeakResident();
    const long restKb = test::ProcessStatusKb("VmRSS");
    const auto start = bench::Clock::now();
    window.Command1->click();
    const std::chrono::duration<double> elapsed = bench::Clock::now() - start;
    const long peakKb = test::ProcessStatusKb("VmHWM");
    const long afterKb = test::ProcessStatusKb("VmRSS");

    if (message != QString::fromUtf8(kFinishedMessage.data(), static_cast<qsizetype>(kFinishedMessage.size()))) {
        std::fprintf(stderr, "window_scan: the scan did not finish: %s\n", message.toLocal8Bit().constData());
        return 1;
    }
    bench::PrintFigures(elapsed.count(), window.m_TagNames.size(), restKb, afterKb, peakKb);
    return 0;
}
