// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "window/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "log_text.h"

#include "test_folder.h"

namespace tavrix {
namespace {

using test::kOldResult;
using test::TestFolder;

using test::kStamp;

struct Message {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool windowEnabled;  ///< when the message was shown
    bool busyPointer;
    Qt::TextFormat format;
    QSize size;  ///< as the box lays itself out
    QFont font;
};

// A shown window whose messages are written down and answered at once.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest() {
        window.SetMessageShower([this](QMessageBox& box) {
            messages.push_back({box.icon(), box.windowTitle(), box.text(), box.standardButtons(), window.isEnabled(),
                                QApplication::overrideCursor() != nullptr, box.textFormat(), box.sizeHint(),
                                box.font()});
        });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void Scan(const QString& folder) {
        QTest::keyClicks(window.Text_ScanPath, folder);
        QTest::mouseClick(window.Command1, Qt::LeftButton);
    }

    Tavrix_Statistics_Main window;
    std::vector<Message> messages;
};

TEST_F(MainWindowTest, StartsWithTheLayoutEmptyFieldsAndFocusOnTheButton) {
    EXPECT_EQ(window.windowTitle(), "Tavrix Event Statistics");
    EXPECT_EQ(window.size(), QSize(600, 140));
    struct Control {
        QWidget* widget;
        QRect geometry;
        QString text;
    };
    const Control controls[] = {
        {window.Text_ScanPath, {112, 12, 445, 19}, ""},        {window.Text_FileName, {312, 84, 157, 19}, ""},
        {window.Command1, {176, 48, 333, 21}, "Begin Scan"},   {window.Label[1], {8, 16, 93, 13}, "ScanPath:"},
        {window.Label[0], {208, 88, 93, 13}, "FileName:"},
    };
    for (const Control& control : controls) {
        EXPECT_EQ(control.widget->geometry(), control.geometry) << control.widget->objectName().toStdString();
        const auto* edit = qobject_cast<QLineEdit*>(control.widget);
        const auto* button = qobject_cast<QPushButton*>(control.widget);
        const auto* label = qobject_cast<QLabel*>(control.widget);
        EXPECT_EQ(edit ? edit->text() : button ? button->text() : label->text(), control.text);
    }
    EXPECT_FALSE(window.Command1->isDefault());
    EXPECT_FALSE(window.Command1->autoDefault());
    EXPECT_EQ(window.focusWidget(), window.Command1);
    const QList<QSize> iconSizes = window.windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(32, 32)));
}

TEST_F(MainWindowTest, TabMovesFromButtonToFileNameToFolderAndBack) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QWidget* const expected[] = {window.Text_FileName, window.Text_ScanPath, window.Command1};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST_F(MainWindowTest, ScanWritesTheResultAndSaysFinished) {
    const TestFolder folder;
    folder.Write("a.log", kStamp + " ab: Active 12:00:07 t1\r\n");
    folder.Write("b.log", kStamp + " ab: Inactive 12:00:08 t1\n");
    Scan(QString::fromStdString(folder.Path()));

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages[0].title, "Tavrix_Statistics");
    EXPECT_EQ(messages[0].text, "Finished!");
    EXPECT_EQ(messages[0].buttons, QMessageBox::Ok);
    // The window is usable again before "Finished!" comes up.
    EXPECT_TRUE(messages[0].windowEnabled);
    EXPECT_FALSE(messages[0].busyPointer);
    EXPECT_EQ(folder.Read("Result.skv"), "'T1;1;1;0\r\n");
    EXPECT_EQ(window.Text_FileName->text(), "b.log");
    EXPECT_EQ(window.Text_ScanPath->text().toStdString(), folder.Path());  // the "/" added for the scan is not shown
    EXPECT_EQ(window.m_TagNames.size(), 1u);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Title bars set the title in bold, beside the window icon and three
// buttons; the box is widened for them but otherwise left as it lays out.
TEST_F(MainWindowTest, MessageBoxIsWideEnoughForItsTitleAndNoTaller) {
    const TestFolder folder;
    Scan(QString::fromStdString(folder.Path()));
    ASSERT_EQ(messages.size(), 1u);
    QFont bold = messages[0].font;
    bold.setBold(true);
    EXPECT_GE(messages[0].size.width(), QFontMetrics(bold).horizontalAdvance("Tavrix_Statistics") + 100);
    const QMessageBox plain(QMessageBox::Information, "Tavrix_Statistics", "Finished!", QMessageBox::Ok);
    EXPECT_EQ(messages[0].size.height(), plain.sizeHint().height());
    EXPECT_GT(messages[0].size.width(), plain.sizeHint().width());
}

// What a screen reader announces: each field by its caption, each caption
// as the label of its field, the top level as a window.
TEST_F(MainWindowTest, AssistiveToolsHearTheCaptionsOfTheFieldsAndAWindow) {
    QAccessibleInterface* const top = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->role(), QAccessible::Window);
    EXPECT_EQ(top->text(QAccessible::Name), "Tavrix Event Statistics");
    struct Field {
        QLineEdit* field;
        QLabel* label;
        QString caption;
    };
    for (const Field& expected : {Field{window.Text_ScanPath, window.Label[1], "ScanPath:"},
                                  Field{window.Text_FileName, window.Label[0], "FileName:"}}) {
        SCOPED_TRACE(expected.caption.toStdString());
        QAccessibleInterface* const field = QAccessible::queryAccessibleInterface(expected.field);
        QAccessibleInterface* const label = QAccessible::queryAccessibleInterface(expected.label);
        ASSERT_TRUE(field && label);
        EXPECT_EQ(field->role(), QAccessible::EditableText);
        EXPECT_EQ(field->text(QAccessible::Name), expected.caption);
        EXPECT_EQ(expected.label->buddy(), expected.field);
        const auto labelledBy = field->relations(QAccessible::Label);
        ASSERT_EQ(labelledBy.size(), 1);
        EXPECT_EQ(labelledBy[0].first->object(), expected.label);
        const auto labels = label->relations(QAccessible::Labelled);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->object(), expected.field);
        // No access key: the caption reads as it stands, no "&" added.
        EXPECT_EQ(expected.label->text(), expected.caption);
        EXPECT_TRUE(QKeySequence::mnemonic(expected.label->text()).isEmpty());
        EXPECT_EQ(label->text(QAccessible::Name), expected.caption);
    }
}

TEST_F(MainWindowTest, WindowIsDisabledAndBusyWhileScanningAndIgnoresClicks) {
    const TestFolder folder;
    folder.Write("a.log", kStamp + " ab: Active 12:00:07 t1\r\n");
    bool enabledDuringScan = true;
    Qt::CursorShape pointerDuringScan = Qt::ArrowCursor;
    // Runs at the scan's first yield.
    QTimer::singleShot(0, &window, [&] {
        enabledDuringScan = window.isEnabled();
        if (QApplication::overrideCursor()) pointerDuringScan = QApplication::overrideCursor()->shape();
        QTest::mouseClick(window.Command1, Qt::LeftButton);
        QTest::keyClick(window.Command1, Qt::Key_Space);
        QTest::keyClicks(window.Text_ScanPath, "typed during the scan");
    });
    Scan(QString::fromStdString(folder.Path()));
    QCoreApplication::processEvents();

    EXPECT_FALSE(enabledDuringScan);
    EXPECT_EQ(pointerDuringScan, Qt::WaitCursor);
    EXPECT_EQ(messages.size(), 1u);  // one scan, none started by the clicks
    EXPECT_EQ(window.Text_ScanPath->text().toStdString(), folder.Path());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window.focusWidget(), window.Command1);
}

TEST_F(MainWindowTest, FailedScanShowsTheErrorAndLeavesTheWindowUsable) {
    const TestFolder folder;
    Scan(QString::fromStdString(folder / "missing"));

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages[0].title, "Tavrix_Statistics");
    EXPECT_EQ(messages[0].text.toStdString(),
              "Cannot list the folder \"" + folder / "missing/" + "\": No such file or directory");
    EXPECT_TRUE(messages[0].windowEnabled);
    EXPECT_FALSE(messages[0].busyPointer);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Counts the paint events that reach `window` while it lives.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget& window, int& count) : m_Window(window), m_Count(count) { m_Window.installEventFilter(this); }
    ~PaintCounter() override { m_Window.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++m_Count;
        return false;
    }

private:
    QWidget& m_Window;
    int& m_Count;
};

// Runs the program's event loop with `start` as its first event, as main()
// does; returns the loop's exit code, or -1 when the program did not end.
int RunUntilTheProgramEnds(const std::function<void()>& start) {
    QTimer::singleShot(0, start);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    watchdog.start(10000);
    return QApplication::exec();
}

TEST_F(MainWindowTest, CloseDuringAScanStopsItWritesNothingAndEndsTheProgram) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    folder.Write("a.log", kStamp + " ab: Active 12:00:07 t1\r\n");
    bool closedDuringScan = true;
    const int exitCode = RunUntilTheProgramEnds([&] {
        QTimer::singleShot(0, &window, [&] { closedDuringScan = window.close(); });  // at the first yield
        Scan(QString::fromStdString(folder.Path()));
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(closedDuringScan);  // the close waits for the scan to stop
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The window answers whatever the folder holds. Neither a folder of one-line
// logs nor a line without end brings a yield, which comes only after every
// tenth line of a file; the window must repaint and take a close request all
// the same. The close is asked for as soon as the first file shows, and must
// be honoured long before the last one.
TEST_F(MainWindowTest, CloseAmongManyOneLineLogsStopsTheScanBeforeTheLastFile) {
    const TestFolder folder;
    folder.Write("Result.skv", "'OLD;1;2;3\r\n");
    constexpr int kFiles = 20000;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.log", i);
        folder.Write(name, kStamp + " ab: Active 12:00:07 t1\r\n");
    }
    int repaints = 0;
    PaintCounter counter(window, repaints);
    bool asked = false;
    QObject::connect(window.Text_FileName, &QLineEdit::textChanged, &window, [&] {
        if (std::exchange(asked, true)) return;
        window.update();  // a repaint that only the event loop can carry out
        QTimer::singleShot(0, &window, [&] { window.close(); });
    });
    const int exitCode = RunUntilTheProgramEnds([&] { Scan(QString::fromStdString(folder.Path())); });

    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages.empty());  // neither "Finished!" nor an error
    EXPECT_GT(repaints, 0);
    EXPECT_NE(window.Text_FileName->text(), "19999.log") << "the scan read every file";
    EXPECT_EQ(folder.Read("Result.skv"), "'OLD;1;2;3\r\n");
}

TEST_F(MainWindowTest, CloseInsideALongLineStopsTheScanInThatFile) {
    const TestFolder folder;
    folder.Write("Result.skv", "'OLD;1;2;3\r\n");
    folder.Write("a.log", kStamp + " ab: Active 12:00:07 t1\r\n");
    // 256 MB of zero bytes without a line end, as a disk image named *.log holds.
    const int fd = open((folder / "big.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{256} << 20), 0);
    close(fd);
    folder.Write("z.log", kStamp + " ab: Active 12:00:07 t1\r\n");
    QObject::connect(window.Text_FileName, &QLineEdit::textChanged, &window, [&](const QString& name) {
        if (name == "big.log") QTimer::singleShot(0, &window, [&] { window.close(); });
    });
    const int exitCode = RunUntilTheProgramEnds([&] { Scan(QString::fromStdString(folder.Path())); });

    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(window.Text_FileName->text(), "big.log");  // z.log never began
    EXPECT_EQ(folder.Read("Result.skv"), "'OLD;1;2;3\r\n");
}

// Names as they are, never as markup or with their bytes changed for show.
TEST_F(MainWindowTest, NamesAreShownAsTheyAre) {
    const TestFolder folder;
    const std::string odd = "<b>x</b> &amp; <i>";
    Scan(QString::fromStdString(folder / odd));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].format, Qt::PlainText);
    EXPECT_EQ(messages[0].text.toStdString(),
              "Cannot list the folder \"" + folder / odd + "/\": No such file or directory");
}

TEST_F(MainWindowTest, ClosingWhenIdleEndsTheProgramAtOnce) {
    const int exitCode = RunUntilTheProgramEnds([&] { window.close(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, YieldHandlesEventsAtTheStartAndOnceTheIntervalHasPassed) {
    int handled = 0;
    window.BeginScan();
    QTimer::singleShot(0, &window, [&] { ++handled; });
    EXPECT_TRUE(window.YieldToEvents({}));
    EXPECT_EQ(handled, 1);

    QTimer::singleShot(0, &window, [&] { ++handled; });
    std::this_thread::sleep_for(Tavrix_Statistics_Main::kYieldInterval * 2);
    int yields = 0;
    while (handled == 1 && yields < Tavrix_Statistics_Main::kYieldsPerClockRead) {
        EXPECT_TRUE(window.YieldToEvents({}));
        ++yields;
    }
    EXPECT_EQ(handled, 2);
    ScanSummary stopped;
    stopped.outcome = ScanOutcome::Stopped;
    window.EndScan(stopped);
    EXPECT_TRUE(messages.empty());
}

// The real modal box, answered by a timer as an operator would.
TEST(MainWindowMessages, FinishedBoxIsModalAndAnsweredWithOk) {
    const TestFolder folder;
    Tavrix_Statistics_Main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString seenText;
    bool seenModal = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seenText = box->text();
            seenModal = box->isModal();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(20);
    window.Text_ScanPath->setText(QString::fromStdString(folder.Path()));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    answer.stop();
    EXPECT_EQ(seenText, "Finished!");
    EXPECT_TRUE(seenModal);
    EXPECT_TRUE(folder.Exists("Result.skv"));
}

}  // namespace
}  // namespace tavrix

int main(int argc, char* argv[]) {
    // Widgets without a display, so the tests run anywhere.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
