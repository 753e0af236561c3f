#include <QApplication>

#include "window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tavrix::kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(TAVRIX_VERSION_TEXT));
    tavrix::Tavrix_Statistics_Main window;
    window.show();
    return QApplication::exec();
}
