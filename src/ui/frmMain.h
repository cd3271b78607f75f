#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>

#include "core/export_run.h"
#include "core/startup.h"
#include "core/modBackup.h"
#include "interfaces/clock.h"
#include "interfaces/date_format.h"
#include "interfaces/message_box.h"
#include "interfaces/process_facts.h"
#include "schedule/schedule_mode.h"
#include "schedule/scheduler.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;

namespace tarnwick {

class UpDown;

struct MainWindowServices {
    modBackup& backup;
    MessageBox& box;
    ExportStarter& starter;
    Clock& clock;
    DateFormat& dates;
    ProcessFacts& process;
    // "--names": the timer's file names for the unattended run.
    std::optional<ScheduleMode> unattendedNames = std::nullopt;
    // Where messages go when the program is ended from outside and nobody can
    // click a box; none when null.
    MessageBox* standardError = nullptr;
};

// The main window: schedule options, backup time, Run / resident / close
// buttons, menus and the clock. Handlers carry the names the rest of the program
// knows them by; the logic behind them lives in core and schedule.
class frmMain : public QMainWindow, public StartupWindow {
    Q_OBJECT
public:
    explicit frmMain(MainWindowServices services, QWidget* parent = nullptr);

    bool cmdGetFile_Click() override;
    void cmdAction_Click();
    void cmdClose_Click();
    void mnuClose_Click();
    void mnuOption_Click();
    void mnuVersion_Click();
    void optNow_Click();
    void optEveyDay_Click();
    void optWeek_Click() override;
    void Timer1_Timer();
    void Timer2_Timer();
    void txtHH_LostFocus();
    void txtMM_LostFocus();
    void UpDown1_UpClick();
    void UpDown1_DownClick();
    void UpDown2_UpClick();
    void UpDown2_DownClick();
    // Returns true when the close is refused.
    bool Form_Unload();
    // Ended from outside (SIGTERM, SIGHUP, the end of the desktop session):
    // nothing is asked; the settings are stored as the close sequence stores
    // them and the program ends.
    void endFromOutside();
    // The desktop session is ending and asks us to keep our data: the settings
    // are stored now, and the close of the window that follows asks nothing.
    void commitSessionData();
    void Form_Resize() {}

    std::string caption() override;
    bool showOptionsModal() override;
    void setHourText(const std::string& text) override;
    void setMinuteText(const std::string& text) override;

    // The options and about windows, opened modally by the Tools and Help menus.
    std::function<void()> showOptions;
    std::function<void()> showVersion;

    QLineEdit* hourField() const { return txtHH_; }
    QLineEdit* minuteField() const { return txtMM_; }
    QString statusText() const;
    ScheduleMode selectedMode() const;
    QTimer* timer1() const { return timer1_; }
    QTimer* timer2() const { return timer2_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildControls(QWidget* client);
    void applyMode(ScheduleMode mode);

    MainWindowServices services_;
    ExportRun run_;
    Scheduler scheduler_;
    bool centred_ = false;
    bool sessionEnding_ = false;

    QGroupBox* fraOption_;
    QRadioButton* optNow_;
    QRadioButton* optEveyDay_;
    QRadioButton* optWeek_;
    QLabel* picture1_;
    QGroupBox* fraGetTime_;
    QLabel* lblGetTime_[2];
    QLineEdit* txtHH_;
    QLineEdit* txtMM_;
    UpDown* upDown1_;
    UpDown* upDown2_;
    QPushButton* cmdGetFile_;
    QPushButton* cmdAction_;
    QPushButton* cmdClose_;
    QStatusBar* statusBar1_;
    QLabel* statusLabel_;
    QTimer* timer1_;
    QTimer* timer2_;
};

} // namespace tarnwick
