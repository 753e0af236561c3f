// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "window/main_window.h"

#include "scan/result_store.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace tavrix {

namespace {

// The window is laid out in pixels at 96 dots per inch.
constexpr int kClientWidth = 600;
constexpr int kClientHeight = 140;

// What a window manager's title bar needs beside the title: the window icon
// and the minimise, maximise and close buttons, with their gaps.
constexpr int kTitleBarDecorationWidth = 4 * 28;

void ShowMessage(QWidget* parent, const Tavrix_Statistics_Main::MessageShower& show, QMessageBox::Icon icon,
                 std::string_view text) {
    const QString title = QString::fromLatin1(kApplicationTitle);
    QMessageBox box(icon, title, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, parent);
    // Plain text: a folder named "<b>x</b>" is shown as those characters,
    // never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The box sizes itself to a short text such as "Finished!", too narrow for
    // the title once the window manager has drawn its buttons; title bars
    // commonly set it in bold. A spacer as wide as that, on a row of its own,
    // widens the box and changes nothing else: an empty row adds no height.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBarWidth = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarDecorationWidth;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(titleBarWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    show(box);
}

// A plain QWidget is a "client" area to assistive tools; the program's one
// top-level window is a window.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
    auto* window = qobject_cast<Tavrix_Statistics_Main*>(object);
    if (!window || className != QLatin1String(Tavrix_Statistics_Main::staticMetaObject.className())) return nullptr;
    return new QAccessibleWidget(window, QAccessible::Window);
}

}  // namespace

Tavrix_Statistics_Main::Tavrix_Statistics_Main(QWidget* parent)
    : QWidget(parent),
      Text_ScanPath(new QLineEdit(this)),
      Text_FileName(new QLineEdit(this)),
      Command1(new QPushButton(QStringLiteral("Begin Scan"), this)),
      Label{new QLabel(QStringLiteral("FileName:"), this), new QLabel(QStringLiteral("ScanPath:"), this)},
      m_ShowMessage([](QMessageBox& box) { box.exec(); }) {
    setWindowTitle(QStringLiteral("Tavrix Event Statistics"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavrix_statistics.ico")));
    // Fixed size: the controls sit at fixed places, so a larger frame would only add empty space.
    setFixedSize(kClientWidth, kClientHeight);

    Text_ScanPath->setObjectName(QStringLiteral("Text_ScanPath"));
    Text_ScanPath->setGeometry(112, 12, 445, 19);
    Text_FileName->setObjectName(QStringLiteral("Text_FileName"));
    Text_FileName->setGeometry(312, 84, 157, 19);
    // Only the scan writes the file name; the operator may still select and copy it.
    Text_FileName->setReadOnly(true);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(176, 48, 333, 21);
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    Label[1]->setObjectName(QStringLiteral("Label1"));
    Label[1]->setGeometry(8, 16, 93, 13);
    Label[0]->setObjectName(QStringLiteral("Label0"));
    Label[0]->setGeometry(208, 88, 93, 13);
    // Each caption ends just left of its field, so it reads best set against it.
    for (QLabel* caption : Label) caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // For assistive tools: each field is named by its caption, and each
    // caption labels its field. The captions carry no access key.
    Text_ScanPath->setAccessibleName(Label[1]->text());
    Label[1]->setBuddy(Text_ScanPath);
    Text_FileName->setAccessibleName(Label[0]->text());
    Label[0]->setBuddy(Text_FileName);
    static const bool accessibleInstalled = (QAccessible::installFactory(MainWindowAccessible), true);
    (void)accessibleInstalled;

    setTabOrder(Command1, Text_FileName);
    setTabOrder(Text_FileName, Text_ScanPath);
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Tavrix_Statistics_Main::Command1_Click);
}

Tavrix_Statistics_Main::~Tavrix_Statistics_Main() = default;

void Tavrix_Statistics_Main::SetMessageShower(MessageShower shower) { m_ShowMessage = std::move(shower); }

void Tavrix_Statistics_Main::Command1_Click() {
    // The window is disabled while a scan runs; this only guards against a
    // click delivered by other means.
    if (m_Scanning) return;
    m_Scanning = true;
    // The window is disabled while the run lasts, so the text read here is the
    // one the run would read at any later moment.
    const ScanSummary summary = RunScan(*this, Text_ScanPath->text().toStdString(),
                                        CountingStrategy::OneFileAfterTheOther(), {m_TagNames}, StoreResultFile);
    m_Scanning = false;
    if (summary.outcome == ScanOutcome::Stopped && m_CloseRequested) close();
}

void Tavrix_Statistics_Main::closeEvent(QCloseEvent* event) {
    if (m_Scanning) {
        m_CloseRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Tavrix_Statistics_Main::BeginScan() {
    m_FocusBeforeScan = focusWidget();
    // The first yield of a run always handles events, so the disabled window shows at once.
    m_LastEventsHandled = {};
    m_YieldsSinceClockRead = kYieldsPerClockRead - 1;
    setEnabled(false);
    // Over the whole application, so that the fields' own I-beam gives way too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    repaint();
}

void Tavrix_Statistics_Main::EndScan(const ScanSummary& summary) {
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // Disabling took the focus away; give it back so the keyboard works as before the scan.
    if (m_FocusBeforeScan) m_FocusBeforeScan->setFocus();
    if (summary.outcome == ScanOutcome::Finished) {
        ShowMessage(this, m_ShowMessage, QMessageBox::Information, kFinishedMessage);
    } else if (summary.outcome == ScanOutcome::Failed && summary.error) {
        ShowMessage(this, m_ShowMessage, QMessageBox::Critical, DescribeScanError(*summary.error));
    }
}

bool Tavrix_Statistics_Main::YieldToEvents(const ScanSummary&) {
    if (m_CloseRequested) return false;
    if (++m_YieldsSinceClockRead < kYieldsPerClockRead) return true;
    m_YieldsSinceClockRead = 0;
    if (std::chrono::steady_clock::now() - m_LastEventsHandled >= kYieldInterval) {
        QCoreApplication::processEvents();
        m_LastEventsHandled = std::chrono::steady_clock::now();
    }
    return !m_CloseRequested;
}

bool Tavrix_Statistics_Main::KeepResponsive(const ScanSummary&) {
    if (m_CloseRequested) return false;
    if (std::chrono::steady_clock::now() - m_LastEventsHandled < kYieldInterval) return true;
    QCoreApplication::processEvents();
    m_LastEventsHandled = std::chrono::steady_clock::now();
    return !m_CloseRequested;
}

void Tavrix_Statistics_Main::BeginLogFile(const LogListing& listing, std::size_t index) {
    // File names are bytes; decode them as the file system does.
    const std::string& name = listing.files[index].name;
    Text_FileName->setText(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
}

}  // namespace tavrix
