// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include <QApplication>

#include "tavrix/version.h"
#include "window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tavrix::kApplicationTitle));
    QApplication::setApplicationVersion(
        QString::fromUtf8(tavrix::kVersionText.data(), static_cast<qsizetype>(tavrix::kVersionText.size())));
    // Docks and task bars match the window to its launcher by this name (on
    // Wayland) and by WM_CLASS "Tavrix_Statistics", the desktop file's
    // StartupWMClass (on X11).
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrix-statistics"));
    tavrix::Tavrix_Statistics_Main window;
    window.show();
    return QApplication::exec();
}
