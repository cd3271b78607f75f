/*
 * Exercises the main window: control geometry and captions, focus order, mode switching, timers,
 * menus, fonts, and the routes that close or end the program. Every fixture test builds the window
 * from fakes for launching, clock, date format and process end, plus the backup settings, message
 * box and store from ConfiguredBackup. Tests drive the window through its handlers (optWeek_Click,
 * Timer1_Timer) or through simulated keys and clicks. They then read the fake launcher's command
 * lines, the texts the box showed, the store's values and the fake process's end code. Answers to
 * questions must be queued with box.answer before the action that asks them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <map>

#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/fake_process.h"
#include "support/configured_backup.h"
#include "support/fake_volumes.h"
#include "qt/termination_signals.h"
#include "ui/frmOption.h"
#include "ui/ui_checks.h"
#include "ui/frmMain.h"
#include "ui/up_down.h"

namespace tarnwick {
namespace {

// backup, box and store come from ConfiguredBackup, which is built before these members; window is
// declared last, so it is built after everything it takes and destroyed first.
class MainWindow : public testing::Test, protected ConfiguredBackup {
protected:
    template <typename W = QWidget>
    W* find(const char* name, int index = -1) {
        // A missing control records a test failure and yields null, so callers check for null
        // before using the pointer.
        return FindControl<W>(&window, name, index);
    }

    // Position relative to the client area below the menu bar.
    QRect clientGeometry(QWidget* widget) {
        QPoint clientOrigin = window.centralWidget()->pos();
        // The central widget sits just under the menu bar, so subtracting its position turns
        // window coordinates into client ones: with a 20 px menu bar, a widget at window y 28
        // reports y 8.
        return QRect(widget->mapTo(&window, QPoint(0, 0)) - clientOrigin, widget->size());
    }

    // Focus moves as a user's Tab (or Shift+Tab) moves it; the names it lands on.
    std::vector<std::string> tabWalk(int steps, bool backwards = false) {
        std::vector<std::string> names;
        for (int i = 0; i < steps; ++i) {
            QWidget* from = QApplication::focusWidget();
            // Stops early when nothing has focus, so the result can be shorter than steps.
            if (!from)
                break;
            if (backwards)
                QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
            else
                QTest::keyClick(from, Qt::Key_Tab);
            QWidget* to = QApplication::focusWidget();
            // "(none)" is recorded when a key moves focus off every widget.
            names.push_back(to ? to->objectName().toStdString() : "(none)");
        }
        return names;
    }

    void showAndFocus() {
        window.show();
        window.activateWindow();
        // Focus and key clicks only reach an active window, and tabWalk reads
        // QApplication::focusWidget(), so the tests wait for activation first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    FakeClock clock;
    FakeDateFormat dates;
    FakeProcess process;
    frmMain window{{backup, box, starter, clock, dates, process}};
};

// One expected control: an index of -1 takes the first control with the name, any other value
// matches the control's "index" property.
struct ControlCase {
    const char* name;
    int index;
    const char* text; // caption, or null
    QRect pixels;     // at 96 dpi, relative to the client area
};

TEST_F(MainWindow, LayoutAt96Dpi) {
    // Every rectangle below assumes 96 dpi; at any other resolution the whole table would be off.
    ASSERT_EQ(window.logicalDpiX(), 96) << "the expectations below are in 96 dpi pixels";
    window.show();
    const ControlCase controls[] = {
        {"fraOption", -1, "BackUp Option", {16, 8, 429, 125}},
        {"optNow", -1, "即実行", {16 + 40, 8 + 28, 113, 17}},
        {"optEveyDay", -1, "毎日実行（同一ﾌｧｲﾙ名で保存）", {16 + 40, 8 + 56, 297, 17}},
        {"optWeek", -1, "毎日実行（１週間分保存）", {16 + 40, 8 + 84, 289, 21}},
        {"Picture1", -1, nullptr, {16 + 356, 8 + 26, 63, 85}},
        {"fraGetTime", -1, "BackUp Time", {16, 140, 429, 81}},
        {"lblGetTime", 0, "ﾊﾞｯｸｱｯﾌﾟ時間：", {16 + 40, 140 + 36, 109, 21}},
        {"txtHH", -1, "", {16 + 156, 140 + 32, 45, 25}},
        {"UpDown1", -1, nullptr, {16 + 200, 140 + 32, 16, 25}},
        {"lblGetTime", 1, "：", {16 + 228, 140 + 36, 13, 25}},
        {"txtMM", -1, "", {16 + 244, 140 + 32, 49, 25}},
        {"UpDown2", -1, nullptr, {16 + 292, 140 + 32, 16, 25}},
        {"cmdGetFile", -1, "実行(&R)", {16, 240, 93, 37}},
        {"cmdAction", -1, "常駐(&J)", {248, 240, 93, 37}},
        {"cmdClose", -1, "閉じる(&X)", {352, 240, 93, 37}},
        {"StatusBar1", -1, nullptr, {0, 286, 463, 21}},
    };
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = find(c.name, c.index);
        ASSERT_NE(widget, nullptr);
        // The whole rectangle is compared at once; optNow, for example, must sit at (56, 36) with
        // size 113 x 17.
        EXPECT_EQ(clientGeometry(widget), c.pixels);
        // Entries with no caption (the picture, spin buttons, status bar) skip the caption and
        // font checks.
        if (!c.text)
            continue;
        QString text = QString::fromUtf8(c.text);
        QString shown;
        // Tried in turn: group box title, button text, label text, line edit text; a widget of
        // none of these types leaves shown empty, so a non-empty caption would fail.
        if (auto* frame = qobject_cast<QGroupBox*>(widget))
            shown = frame->title();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            shown = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            shown = label->text();
        else if (auto* field = qobject_cast<QLineEdit*>(widget))
            shown = field->text();
        EXPECT_EQ(shown, text);
        // The requested family, not the one the system matched; the font test further down checks
        // the matched one.
        EXPECT_EQ(widget->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        EXPECT_EQ(widget->font().pointSize(), 12);
    }
    // The client area below the menu bar, status bar included.
    EXPECT_EQ(window.size() - QSize(0, window.menuBar()->height()), QSize(463, 307));
    // clientGeometry relies on the central widget starting exactly under the menu bar.
    EXPECT_EQ(window.centralWidget()->pos(), QPoint(0, window.menuBar()->height()));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwick"));
    EXPECT_FALSE(window.windowIcon().isNull());
    // The 59 x 81 picture sits inside the 63 x 85 label.
    EXPECT_EQ(find<QLabel>("Picture1")->pixmap().size(), QSize(59, 81));
}

TEST_F(MainWindow, SizableFrameMovesNoControlAndKeepsTheStatusBarDocked) {
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint) << "maximising is not offered";
    window.show();
    const char* names[] = {"fraOption", "optNow", "optEveyDay", "optWeek", "Picture1", "fraGetTime", "txtHH",
                           "UpDown1",   "txtMM",  "UpDown2",    "cmdGetFile", "cmdAction", "cmdClose"};
    // Reference positions taken at the window's first size; each resize must leave every control
    // exactly there.
    std::map<std::string, QRect> first;
    for (const char* name : names)
        first[name] = clientGeometry(find(name));
    QStatusBar* bar = find<QStatusBar>("StatusBar1");

    // Covers larger, smaller than the layout, taller only, and wider but very short.
    const QSize sizes[] = {{720, 520}, {300, 180}, {463, 400}, {900, 120}};
    for (QSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        ASSERT_EQ(window.size(), size) << "the frame can be sized";
        for (const char* name : names)
            EXPECT_EQ(clientGeometry(find(name)), first[name]) << name;
        // The 21 px bar stays pinned to the bottom at full width: at 720 x 520 it must be (0, 499,
        // 720, 21).
        EXPECT_EQ(bar->geometry(), QRect(0, size.height() - 21, size.width(), 21)) << "along the bottom, full width";
        EXPECT_TRUE(bar->isVisible());
        // The text label may leave at most 4 px of the bar's width unused.
        EXPECT_GE(find("StatusBar1Text")->width(), bar->width() - 4) << "the text has the whole width";
    }
}

TEST_F(MainWindow, MaximisedByTheWindowManagerItReturnsToItsSize) {
    showAndFocus();
    window.resize(500, 360);
    window.setWindowState(Qt::WindowMaximized);
    // The state change comes back through events, so the test waits for the maximised flag to
    // clear rather than checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(window.windowState() & Qt::WindowMaximized); }));
    EXPECT_EQ(window.size(), QSize(500, 360));
}

TEST_F(MainWindow, StatusBarTextIsSetInFromTheEdges) {
    window.show();
    clock.set(21, 0, 0);
    window.Timer2_Timer();
    QStatusBar* bar = find<QStatusBar>("StatusBar1");
    QImage picture = bar->grab().toImage();
    // Where the text's ink lies: darker than the bar's background.
    int left = picture.width(), top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // A pixel counts as ink when its gray value is under 128.
            if (qGray(picture.pixel(x, y)) < 128) {
                left = std::min(left, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "no text drawn";
    EXPECT_GE(left, 4);
    EXPECT_GE(top, 3);
    // Space below the ink: with a 21 px tall image and ink ending at row 17, 21 - 1 - 17 = 3
    // passes.
    EXPECT_GE(picture.height() - 1 - bottom, 3);
}

TEST_F(MainWindow, TabEntersTheOptionGroupAtTheSelectedButton) {
    showAndFocus();
    // Puts the window in weekly mode as start-up would, hiding the Run button.
    window.optWeek_Click(); // as start-up does
    // MouseFocusReason places the focus without going through the Tab chain.
    find("txtHH")->setFocus(Qt::MouseFocusReason);

    // Weekly mode: the Run button is hidden, the spin buttons keep their stops.
    const std::vector<std::string> weekly = {"txtMM",   "cmdAction", "cmdClose", "UpDown1",
                                             "UpDown2", "optWeek",   "txtHH"};
    // cmdGetFile is hidden and so gets no stop; the option group takes a single stop, at its
    // checked button.
    EXPECT_EQ(tabWalk(7), weekly);
    EXPECT_EQ(tabWalk(2, true), (std::vector<std::string>{"optWeek", "UpDown2"}));
    find("txtHH")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(tabWalk(1, true), std::vector<std::string>{"optWeek"});

    // The arrow keys move within the group and select as they go.
    QTest::keyClick(find("optWeek"), Qt::Key_Up);
    // The arrow both moves focus and checks the button, so the group's stop moves with it.
    EXPECT_EQ(QApplication::focusWidget(), find("optEveyDay"));
    EXPECT_TRUE(find<QRadioButton>("optEveyDay")->isChecked());
    EXPECT_EQ(tabWalk(7), (std::vector<std::string>{"txtHH", "txtMM", "cmdAction", "cmdClose", "UpDown1", "UpDown2",
                                                    "optEveyDay"}));

    // Immediate mode: the time entry is off and takes no stop; the Run button does.
    QTest::keyClick(find("optEveyDay"), Qt::Key_Up);
    EXPECT_TRUE(find<QRadioButton>("optNow")->isChecked());
    // With the time entry disabled, txtHH, txtMM and both spin buttons drop out of the chain,
    // leaving four stops.
    EXPECT_EQ(tabWalk(4), (std::vector<std::string>{"cmdGetFile", "cmdAction", "cmdClose", "optNow"}));

    // A click on another option selects it and moves the stop there.
    QTest::mouseClick(find("optWeek"), Qt::LeftButton);
    find("cmdClose")->setFocus(Qt::MouseFocusReason);
    // From cmdClose the chain goes through the spin buttons and then into the group at the button
    // just clicked.
    EXPECT_EQ(tabWalk(2), (std::vector<std::string>{"UpDown1", "UpDown2"}));
    EXPECT_EQ(tabWalk(1), std::vector<std::string>{"optWeek"});
}

TEST_F(MainWindow, FocusedSpinButtonShowsIt) {
    showAndFocus();
    auto* spin = find<UpDown>("UpDown1");
    find("cmdClose")->setFocus(Qt::MouseFocusReason);
    // Picture without focus, compared below against the focused and unfocused looks.
    QImage without = spin->grab().toImage();
    QTest::keyClick(find("cmdClose"), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), spin);
    EXPECT_NE(spin->grab().toImage(), without) << "the focus must show";
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->grab().toImage(), without) << "and go again with it";

    // With the focus, the arrow keys step the hour.
    window.setHourText("22");
    spin->setFocus(Qt::TabFocusReason);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    // Two steps from 22: 23, then wrapping to 00.
    EXPECT_EQ(window.hourField()->text(), QStringLiteral("00"));
}

TEST_F(MainWindow, SwitchingBetweenScheduledModesKeepsTheScheduleTimersBeat) {
    showAndFocus();
    window.optWeek_Click();
    // timer1 is the schedule check the mode handlers start and stop.
    QTimer* timer = window.timer1();
    ASSERT_TRUE(timer->isActive());
    // A short beat, so the test need not wait half a minute; switching modes
    // without pause must not keep putting the tick off.
    timer->setInterval(100);
    QSignalSpy ticks(timer, &QTimer::timeout);
    QElapsedTimer elapsed;
    elapsed.start();
    // Switches modes as fast as the loop allows for up to 3 s; if each switch restarted the timer,
    // the 100 ms tick would never come.
    while (ticks.isEmpty() && elapsed.elapsed() < 3000) {
        window.optEveyDay_Click();
        window.optWeek_Click();
        // Lets the timer's timeout be delivered between switches.
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(ticks.isEmpty()) << "the check never came while the modes were switched";

    // The immediate mode stops it, a schedule starts it again.
    QTest::mouseClick(find("optNow"), Qt::LeftButton);
    // Only the immediate mode stops the timer; a click on either scheduled mode restarts it.
    EXPECT_FALSE(timer->isActive());
    QTest::mouseClick(find("optWeek"), Qt::LeftButton);
    EXPECT_TRUE(timer->isActive());
}

TEST_F(MainWindow, MenusHoldOneItemEach) {
    // Expected caption of each top menu, with the object name and caption of its single item.
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> menus[] = {
        {"ﾌｧｲﾙ(&F)", {{"mnuClose", "閉じる(&X)"}}},
        {"ﾂｰﾙ(&T)", {{"mnuOption", "ｵﾌﾟｼｮﾝ(&O)..."}}},
        {"ﾍﾙﾌﾟ(&H)", {{"mnuVersion", "ﾊﾞｰｼﾞｮﾝ情報(&A)..."}}},
    };
    QList<QAction*> top = window.menuBar()->actions();
    ASSERT_EQ(top.size(), 3);
    const char* names[] = {"mnuFile", "mnuTool", "mnuHelp"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(top[i]->text(), QString::fromUtf8(menus[i].first));
        // The menu itself carries the name, not the action that opens it.
        EXPECT_EQ(top[i]->menu()->objectName(), QString::fromLatin1(names[i]));
        QList<QAction*> items = top[i]->menu()->actions();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0]->objectName(), QString::fromLatin1(menus[i].second[0].first));
        EXPECT_EQ(items[0]->text(), QString::fromUtf8(menus[i].second[0].second));
        // Items have no shortcut keys; the & in captions gives only access letters.
        EXPECT_TRUE(items[0]->shortcut().isEmpty());
    }
}

// Whatever sets no font of its own (menus, message boxes) reads in the
// proportional Gothic at the platform's dialog size, not in the desktop's
// default, which here is the fixed-pitch IPAGothic; the controls keep 12 pt.
TEST_F(MainWindow, MenusAndMessageBoxesUseTheProportionalGothicAtTheDialogSize) {
    const qreal platformSize = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
    // The expected sizes below depend on this platform size; on another platform the guard fails
    // first.
    ASSERT_EQ(platformSize, 9) << "Qt's generic theme, which the offscreen platform uses, names 9 pt";
    // Built with no parent, so it shows whatever font the application gives unowned widgets.
    QMessageBox message(QMessageBox::Warning, QStringLiteral("Tarnwick"), QStringLiteral("Oracle"));
    const std::pair<const char*, QWidget*> widgets[] = {
        {"menu bar", window.menuBar()},
        {"menu", window.menuBar()->actions()[1]->menu()},
        {"status bar", find("StatusBar1Text")},
        {"message box", &message},
    };
    for (const auto& [name, widget] : widgets) {
        SCOPED_TRACE(name);
        // QFontInfo reports the font the system actually matched, which can differ from the family
        // that was requested.
        QFontInfo shown(widget->font());
        EXPECT_EQ(shown.family(), QStringLiteral("IPAPGothic"));
        EXPECT_FALSE(shown.fixedPitch());
        // The requested size, not the matched one, must equal the platform's dialog size.
        EXPECT_EQ(widget->font().pointSizeF(), platformSize);
    }
    QFontInfo control(find("cmdClose")->font());
    EXPECT_EQ(control.family(), QStringLiteral("IPAPGothic"));
    // Controls match the same family but keep their own 12 pt size.
    EXPECT_EQ(control.pointSize(), 12);
}

TEST_F(MainWindow, TabOrderAndInitialState) {
    const char* order[] = {"optNow", "optEveyDay", "optWeek", "txtHH",   "txtMM",
                           "cmdGetFile", "cmdAction", "cmdClose", "UpDown1", "UpDown2"};
    // Checks each adjacent pair in order; the wrap from the last name back to the first is not
    // checked.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* next = find(order[i])->nextInFocusChain();
        // Skips widgets that take no focus, such as labels and frames between the named controls.
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next->objectName(), QString::fromLatin1(order[i + 1])) << "after " << order[i];
    }
    // These controls must never receive focus themselves.
    for (const char* passive : {"fraOption", "fraGetTime", "lblGetTime", "StatusBar1", "Picture1"})
        EXPECT_EQ(find(passive)->focusPolicy(), Qt::NoFocus) << passive;

    // Before start-up applies the weekly mode, everything is on.
    EXPECT_TRUE(find<QRadioButton>("optWeek")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("optNow")->isChecked());
    for (const char* name : {"cmdGetFile", "txtHH", "txtMM", "UpDown1", "UpDown2", "fraGetTime"})
        EXPECT_TRUE(find(name)->isEnabled() && !find(name)->isHidden()) << name;
    EXPECT_TRUE(window.timer1()->isActive());
    // The schedule check runs every 30000 ms and the clock tick every 1000 ms.
    EXPECT_EQ(window.timer1()->interval(), 30000);
    EXPECT_TRUE(window.timer2()->isActive());
    EXPECT_EQ(window.timer2()->interval(), 1000);
    // The status text stays empty until the first clock tick.
    EXPECT_EQ(window.statusText(), QString());
}

TEST_F(MainWindow, ModeHandlersSetTheirControls) {
    struct ModeCase {
        const char* option;
        bool runVisible, entryEnabled, timerOn;
        std::array<bool, 3> bold;
    };
    // optNow appears twice to check that returning to it from a scheduled mode restores its state;
    // bold marks the selected option.
    const ModeCase cases[] = {
        {"optNow", true, false, false, {true, false, false}},
        {"optEveyDay", false, true, true, {false, true, false}},
        {"optWeek", false, true, true, {false, false, true}},
        {"optNow", true, false, false, {true, false, false}},
    };
    showAndFocus();
    // Set beforehand so the final check can tell whether any switch reset it.
    backup.RunLatch = 1;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.option);
        QTest::mouseClick(find(c.option), Qt::LeftButton);
        EXPECT_TRUE(find<QRadioButton>(c.option)->isChecked());
        EXPECT_EQ(find("cmdGetFile")->isVisible(), c.runVisible);
        for (const char* name : {"fraGetTime", "txtHH", "txtMM", "UpDown1", "UpDown2"})
            EXPECT_EQ(find(name)->isEnabled(), c.entryEnabled) << name;
        EXPECT_EQ(find("lblGetTime", 0)->isEnabled(), c.entryEnabled);
        EXPECT_EQ(find("lblGetTime", 1)->isEnabled(), c.entryEnabled);
        EXPECT_EQ(window.timer1()->isActive(), c.timerOn);
        const char* options[] = {"optNow", "optEveyDay", "optWeek"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(find(options[i])->font().bold(), c.bold[i]) << options[i];
    }
    EXPECT_EQ(backup.RunLatch, 1) << "switching modes leaves the latch alone";
}

TEST_F(MainWindow, RunButtonExportsAfterTheQuestion) {
    // Immediate mode, in which the Run button is the one that is shown.
    window.optNow_Click();
    // The Yes is queued before the click that asks the question.
    box.answer(Answer::Yes);
    find<QPushButton>("cmdGetFile")->click();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "ﾊﾞｯｸｱｯﾌﾟを実行します。\r\nよろしいですか？");
    // Exactly one launch; the double space before FILE is part of the expected command line.
    EXPECT_EQ(launcher.commandLines(),
              std::vector<std::string>{
                  "EXP80 GRANTS=Y  FILE=/backup/Exp80_system.dmp LOG=Exp80_system.log"});
}

TEST_F(MainWindow, TimerStartsTheScheduledExportFromTheFieldTexts) {
    window.optWeek_Click();
    window.setHourText("02");
    window.setMinuteText("30");
    // Inside the minute the fields name, at second 10.
    clock.set(2, 30, 10);
    window.Timer1_Timer();
    // A second tick in the same minute starts no second export, so only one command line appears.
    window.Timer1_Timer();
    // Weekly mode adds a day suffix to both the dump and log names.
    EXPECT_EQ(launcher.commandLines(),
              std::vector<std::string>{"EXP80 GRANTS=Y  FILE=/backup/Exp80_system_Sat.dmp "
                                       "LOG=Exp80_system_Sat.log"});
    window.optEveyDay_Click();
    // Checks the button by hand in addition to the handler call.
    find<QRadioButton>("optEveyDay")->setChecked(true);
    // A minute other than the fields' starts nothing.
    clock.set(2, 31);
    window.Timer1_Timer();
    clock.set(2, 30, 0, 13);
    // Earlier launches are finished before the next tick, which must then start the daily export.
    launcher.finishAll();
    window.Timer1_Timer();
    // Daily mode uses the plain file names without a suffix.
    EXPECT_EQ(launcher.commandLines().back(),
              "EXP80 GRANTS=Y  FILE=/backup/Exp80_system.dmp LOG=Exp80_system.log");
}

TEST_F(MainWindow, ClockTickWritesTheStatusBar) {
    clock.set(21, 0, 0);
    window.Timer2_Timer();
    EXPECT_EQ(window.statusText(), QStringLiteral("2026-12-12  21:00:00"));
    // The label inside the status bar shows the same text that statusText() returns.
    EXPECT_EQ(window.findChild<QStatusBar*>("StatusBar1")->findChild<QLabel*>()->text(), window.statusText());
}

TEST_F(MainWindow, LeavingAFieldForAnotherControlTidiesIt) {
    showAndFocus();
    QLineEdit* hour = window.hourField();
    QLineEdit* minute = window.minuteField();
    hour->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(hour->hasFocus());
    hour->setText(QStringLiteral("7"));
    QTest::keyClick(hour, Qt::Key_Tab);
    // Tabbing out of the hour field pads a single digit to two.
    EXPECT_EQ(hour->text(), QStringLiteral("07"));
    ASSERT_TRUE(minute->hasFocus());
    minute->setText(QStringLiteral("abc"));
    QTest::mouseClick(find("optEveyDay"), Qt::LeftButton);
    // Clicking another control tidies the minute field too, and text that is not a number becomes
    // "00".
    EXPECT_EQ(minute->text(), QStringLiteral("00"));

    // Another application taking the focus leaves the text as typed.
    hour->setFocus(Qt::MouseFocusReason);
    hour->setText(QStringLiteral("7"));
    // A focus loss caused by another window activating must not trigger the tidying.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(hour, &away);
    EXPECT_EQ(hour->text(), QStringLiteral("7"));
}

// A Japanese input method left on would type "１２", which the number reading
// turns into "00": the time fields ask it for plain digits, or keep it out.
TEST_F(MainWindow, TimeFieldsAskTheInputMethodForPlainDigits) {
    showAndFocus();
    for (QLineEdit* field : {window.hourField(), window.minuteField()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
        // What the platform's input method (ibus, fcitx) is told when it asks the
        // focus object, as it does at every focus change.
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
        // Sent to whatever object holds focus, which is what the platform queries.
        QApplication::sendEvent(QGuiApplication::focusObject(), &query);
        // ImEnabled false keeps the input method from composing in the field.
        EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());
        auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
        EXPECT_TRUE(hints.testFlag(Qt::ImhDigitsOnly));
        // Both hints are expected even with the input method turned off.
        EXPECT_TRUE(hints.testFlag(Qt::ImhPreferLatin));
        // Anything may still be typed: only leaving the field tidies it.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("1a2"));
        // Letters typed directly are still accepted as is.
        EXPECT_EQ(field->text(), QStringLiteral("1a2"));
    }
}

TEST_F(MainWindow, SpinButtonsStepTheirOwnField) {
    struct SpinCase {
        const char* upDown;
        bool up;
        const char* before;
        const char* after;
    };
    // Hours wrap between 23 and 00, and minutes between 59 and 00; "9" steps up to "10", and the
    // minute "24" steps down to "23".
    const SpinCase cases[] = {
        {"UpDown1", true, "23", "00"}, {"UpDown1", false, "00", "23"}, {"UpDown1", true, "9", "10"},
        {"UpDown2", true, "59", "00"}, {"UpDown2", false, "00", "59"}, {"UpDown2", false, "24", "23"},
    };
    showAndFocus();
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(std::string(c.upDown) + " " + c.before);
        QLineEdit* field = std::string(c.upDown) == "UpDown1" ? window.hourField() : window.minuteField();
        QLineEdit* other = field == window.hourField() ? window.minuteField() : window.hourField();
        field->setText(QString::fromUtf8(c.before));
        // The other field is set to "keep" to prove that each spin button changes only its own
        // field.
        other->setText(QStringLiteral("keep"));
        auto* spin = find<UpDown>(c.upDown);
        // The cast gives both arms of the conditional the same pointer type.
        QTest::mouseClick(c.up ? static_cast<QWidget*>(spin->upButton()) : spin->downButton(), Qt::LeftButton);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(other->text(), QStringLiteral("keep"));
    }
}

TEST_F(MainWindow, EveryRouteOfClosingAsksTheSameTwoQuestions) {
    const std::vector<std::string> questions = {"ﾊﾞｯｸｱｯﾌﾟを終了します。\r\nよろしいですか？", "本当にいいですね？"};
    std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"button", [&] { find<QPushButton>("cmdClose")->click(); }},
        {"menu", [&] { window.findChild<QAction*>("mnuClose")->trigger(); }},
        {"close box", [&] { window.close(); }},
        {"Alt+X",
         [&] {
             // The access key clicks the button after its pressed look has shown.
             QTest::keyClick(window.windowHandle(), Qt::Key_X, Qt::AltModifier);
             // The access key acts after a delay, so the route waits for both questions (up to
             // Qt's default timeout) before returning.
             EXPECT_TRUE(QTest::qWaitFor([&] { return box.shown.size() == 2; }));
         }},
    };
    showAndFocus();
    for (auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        box.shown.clear();
        // Yes to the first question and No to the second, so each route must ask both and then
        // cancel.
        box.answer(Answer::Yes);
        box.answer(Answer::No);
        route();
        EXPECT_EQ(box.texts(), questions);
        EXPECT_TRUE(window.isVisible());
        // A cancelled close stores nothing.
        EXPECT_TRUE(store.writtenKeys.empty());
        // endedWith is an optional; false here means the process was never ended.
        EXPECT_FALSE(process.endedWith);
    }
}

TEST_F(MainWindow, ConfirmedCloseStoresTheTrimmedFieldsAndEnds) {
    showAndFocus();
    window.setHourText(" 7 ");
    window.setMinuteText("30");
    box.answer(Answer::Yes);
    box.answer(Answer::Yes);
    window.close();
    // The hour text " 7 " is stored trimmed to "7".
    EXPECT_EQ(*store.get("GetTimeHH"), "7");
    EXPECT_EQ(*store.get("GetTimeMM"), "30");
    // FilePath keeps the value ConfiguredBackup set up, since nothing here changes it.
    EXPECT_EQ(*store.get("FilePath"), "/backup");
    EXPECT_EQ(process.endedWith, 0);
}

// Options changed in the options window, the way a user changes them; they
// live in memory until the program ends.
void ChangeOptions(modBackup& backup, MessageBox& box) {
    FakeVolumes volumes;
    // The dialog shares the test's backup and box, so the text typed below changes the settings
    // the main window later stores.
    frmOption dialog({backup, box, volumes});
    dialog.show();
    // The two connection fields share one name and differ by their index property.
    FindControl<QLineEdit>(&dialog, "txtDBConnect", 0)->setText("scott");
    FindControl<QLineEdit>(&dialog, "txtDBConnect", 1)->setText("tiger");
    FindControl<QLineEdit>(&dialog, "txtDBName")->setText("orcl");
    FindControl<QComboBox>(&dialog, "cmbVersion")->setEditText("03. ORACLE8i for Windows");
    FindControl<QLineEdit>(&dialog, "txtBKPath")->setText("/srv/oracle-backup");
    FindControl<QLineEdit>(&dialog, "txtBatPath")->setText("/srv/after.sh");
    // Closing the dialog keeps the changes in memory only; nothing is stored yet.
    FindControl<QPushButton>(&dialog, "cmdClose")->click();
}

// Ended from outside (kill, logout, shutdown), the program keeps what was set in
// it as the close sequence keeps it, and asks nothing: nobody is there to answer.
TEST_F(MainWindow, EndedFromOutsideKeepsTheSettingsWithoutAsking) {
    // Whoever ran the tests may have left SIGHUP ignored (nohup); this process's
    // own signals are the test's to set.
    std::signal(SIGHUP, SIG_DFL);
    // Either signal ends the window the same way as the other outside routes.
    TerminationSignals termination([&](int) { window.endFromOutside(); });
    // If the handlers could not be installed, raising the signals would end the test process
    // itself.
    ASSERT_TRUE(termination.installed());
    std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"SIGTERM", [] { std::raise(SIGTERM); }},
        {"SIGHUP", [] { std::raise(SIGHUP); }},
        {"end of the desktop session",
         [&] {
             // Commits the session data, which must store the settings without ending the program.
             window.commitSessionData();
             // The optional is read only when present, so a missing key fails the comparison
             // instead of crashing.
             EXPECT_EQ(store.get("Connect0") ? *store.get("Connect0") : "", "scott") << "kept before the session ends";
             EXPECT_FALSE(process.endedWith) << "a logout may still be cancelled";
             // The session closes its windows on its way out.
             window.close();
         }},
    };
    showAndFocus();
    for (auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        // Cleared for each route, so each route has to store and end on its own.
        store.values.clear();
        process.endedWith.reset();
        ChangeOptions(backup, box);
        window.setHourText(" 7 ");
        window.setMinuteText("30 ");
        route();
        // The end may arrive later through the event loop, so the test waits up to 10 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.endedWith.has_value(); }, 10000));
        EXPECT_EQ(process.endedWith, 0);
        EXPECT_TRUE(box.shown.empty()) << "nothing may be asked";
        // The options typed in the dialog plus the trimmed time fields; "30 " must be stored as
        // "30".
        const std::map<std::string, std::string> expected = {
            {"Connect0", "scott"}, {"Connect1", "tiger"}, {"DatabaseName", "orcl"},
            {"OracleVer", "03. ORACLE8i for Windows"}, {"FilePath", "/srv/oracle-backup"},
            {"BatFilePath", "/srv/after.sh"}, {"GetTimeHH", "7"}, {"GetTimeMM", "30"}};
        for (const auto& [key, text] : expected) {
            ASSERT_TRUE(store.get(key)) << key;
            EXPECT_EQ(*store.get(key), text) << key;
        }
    }
}

// Built without the fixture, so the window can be given a second box that stands for standard
// error.
TEST(MainWindowEndedFromOutside, AStoreThatFailsEndsWithOneAndSaysSoOnStandardError) {
    ConfiguredBackup configured;
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    FakeClock clock;
    FakeDateFormat dates;
    FakeProcess process;
    ScriptedMessageBox standardError;
    // std::nullopt fills the seventh slot, and the eighth receives the standard error box.
    frmMain window{{configured.backup, configured.box, starter, clock, dates, process, std::nullopt, &standardError}};
    // The store fails on its third write, partway through saving the settings.
    configured.store.failWriteAt(3);
    window.endFromOutside();
    // A failed save ends the program with code 1 instead of 0.
    EXPECT_EQ(process.endedWith, 1);
    // The message goes only to standard error and never to the on-screen box.
    EXPECT_TRUE(configured.box.shown.empty()) << "no box that nobody can click";
    EXPECT_EQ(standardError.texts(), std::vector<std::string>{"レジストリ情報の格納に失敗しました。"});
}

TEST_F(MainWindow, ResidentButtonMinimisesAndKeepsTheTimers) {
    showAndFocus();
    find<QPushButton>("cmdAction")->click();
    // The Resident button minimises the window without ending it, and both timers keep running.
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.timer1()->isActive());
    EXPECT_TRUE(window.timer2()->isActive());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(MainWindow, MenusOpenTheDialogs) {
    int options = 0, about = 0;
    // Replacing the hooks with counters keeps real dialogs from opening; each trigger must call
    // its hook exactly once.
    window.showOptions = [&] { ++options; };
    window.showVersion = [&] { ++about; };
    window.findChild<QAction*>("mnuOption")->trigger();
    window.findChild<QAction*>("mnuOption")->trigger();
    window.findChild<QAction*>("mnuVersion")->trigger();
    EXPECT_EQ(options, 2);
    EXPECT_EQ(about, 1);
}

} // namespace
} // namespace tarnwick
