#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include "core/close_sequence.h"
#include "schedule/clock_text.h"
#include "schedule/time_entry.h"
#include "ui/artwork.h"
#include "ui/layout.h"
#include "ui/option_button.h"
#include "ui/up_down.h"

namespace tarnwick {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Digits typed through a Japanese input method come out full-width ("１２"),
// which the lenient number reading takes for no number at all ("00"). The time
// fields keep the input method out, so keys reach them as typed: a line edit
// answers the input method's "enabled?" itself and ignores the widget attribute
// for it. An input method that asks anyway is told to give plain digits.
class TimeField : public QLineEdit {
public:
    explicit TimeField(QWidget* parent) : QLineEdit(parent) {
        setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnabled)
            return false;
        return QLineEdit::inputMethodQuery(query);
    }
};

} // namespace

frmMain::frmMain(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      run_(services.backup, services.box, services.starter,
           services.unattendedNames
               ? std::optional<UnattendedNames>(UnattendedNames{*services.unattendedNames, services.clock, services.dates})
               : std::nullopt),
      scheduler_(services.backup, services.box, services.starter, services.clock, services.dates) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tarnwick"));
    setWindowIcon(ApplicationIcon());
    // A sizable frame without a maximise button. Resizing moves no control: they
    // keep their places in the client area, only the status bar follows the
    // bottom edge, docked there at full width by the main window's layout.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    buildMenus();
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    client->setFont(WindowFont());
    buildControls(client);
    setStatusBar(statusBar1_);
    CentreWhenShown(this);
    // The client area below the menu bar, status bar included, at first show.
    resize(Twips(6945, this), menuBar()->sizeHint().height() + Twips(4605, this));

    timer1_ = Named(new QTimer(this), "Timer1");
    timer1_->setInterval(30000);
    connect(timer1_, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    timer1_->start();
    timer2_ = Named(new QTimer(this), "Timer2");
    timer2_->setInterval(1000);
    connect(timer2_, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    timer2_->start();
}

void frmMain::buildMenus() {
    struct MenuItem {
        const char* menuName;
        const char* menuText;
        const char* itemName;
        const char* itemText;
        void (frmMain::*handler)();
    };
    const MenuItem items[] = {
        {"mnuFile", "ﾌｧｲﾙ(&F)", "mnuClose", "閉じる(&X)", &frmMain::mnuClose_Click},
        {"mnuTool", "ﾂｰﾙ(&T)", "mnuOption", "ｵﾌﾟｼｮﾝ(&O)...", &frmMain::mnuOption_Click},
        {"mnuHelp", "ﾍﾙﾌﾟ(&H)", "mnuVersion", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", &frmMain::mnuVersion_Click},
    };
    for (const MenuItem& item : items) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(item.menuText));
        menu->setObjectName(QString::fromLatin1(item.menuName));
        menu->menuAction()->setObjectName(QString::fromLatin1(item.menuName));
        QAction* action = menu->addAction(QString::fromUtf8(item.itemText));
        action->setObjectName(QString::fromLatin1(item.itemName));
        auto handler = item.handler;
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
}

void frmMain::buildControls(QWidget* client) {
    fraOption_ = Place(new QGroupBox(QStringLiteral("BackUp Option"), client), "fraOption", {240, 120, 6435, 1875});
    optNow_ = Place(new OptionButton(QStringLiteral("即実行"), fraOption_), "optNow", {600, 420, 1695, 255});
    optEveyDay_ = Place(new OptionButton(QStringLiteral("毎日実行（同一ﾌｧｲﾙ名で保存）"), fraOption_), "optEveyDay", {600, 840, 4455, 255});
    optWeek_ = Place(new OptionButton(QStringLiteral("毎日実行（１週間分保存）"), fraOption_), "optWeek", {600, 1260, 4335, 315});
    optWeek_->setChecked(true);
    picture1_ = Place(new QLabel(fraOption_), "Picture1", {5340, 390, 945, 1275});
    picture1_->setPixmap(MainPicture());
    picture1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fraGetTime_ = Place(new QGroupBox(QStringLiteral("BackUp Time"), client), "fraGetTime", {240, 2100, 6435, 1215});
    lblGetTime_[0] = Place(new QLabel(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ時間："), fraGetTime_), "lblGetTime", {600, 540, 1635, 315}, 0);
    txtHH_ = Place(new TimeField(fraGetTime_), "txtHH", {2340, 480, 675, 375});
    upDown1_ = Place(new UpDown(fraGetTime_), "UpDown1", {3000, 480, 240, 375});
    lblGetTime_[1] = Place(new QLabel(QStringLiteral("："), fraGetTime_), "lblGetTime", {3420, 540, 195, 375}, 1);
    txtMM_ = Place(new TimeField(fraGetTime_), "txtMM", {3660, 480, 735, 375});
    upDown2_ = Place(new UpDown(fraGetTime_), "UpDown2", {4380, 480, 240, 375});
    for (QLabel* label : lblGetTime_)
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLineEdit* field : {txtHH_, txtMM_}) {
        // The fields hold any text; only leaving them tidies it.
        field->setMaxLength(std::numeric_limits<int>::max());
        field->installEventFilter(this);
    }

    cmdGetFile_ = Place(new QPushButton(QStringLiteral("実行(&R)"), client), "cmdGetFile", {240, 3600, 1395, 555});
    cmdAction_ = Place(new QPushButton(QStringLiteral("常駐(&J)"), client), "cmdAction", {3720, 3600, 1395, 555});
    cmdClose_ = Place(new QPushButton(QStringLiteral("閉じる(&X)"), client), "cmdClose", {5280, 3600, 1395, 555});
    for (QPushButton* button : {cmdGetFile_, cmdAction_, cmdClose_})
        button->setAutoDefault(false);

    // Docked by the window (see the constructor): 315 twips high, full width.
    statusBar1_ = Named(new QStatusBar(this), "StatusBar1");
    statusBar1_->setSizeGripEnabled(false);
    statusBar1_->setFixedHeight(Twips(315, statusBar1_));
    statusLabel_ = new QLabel(statusBar1_);
    statusLabel_->setObjectName(QStringLiteral("StatusBar1Text"));
    statusLabel_->setFont(DialogFont());
    // Set in from the window's edge, where status bars show their text.
    statusLabel_->setIndent(Twips(60, statusLabel_));
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusBar1_->addWidget(statusLabel_, 1);

    // Keyboard order of the controls that take the focus.
    QWidget* order[] = {optNow_, optEveyDay_, optWeek_, txtHH_, txtMM_, cmdGetFile_, cmdAction_, cmdClose_,
                        upDown1_, upDown2_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cmdGetFile_, &QPushButton::clicked, this, &frmMain::cmdGetFile_Click);
    connect(cmdAction_, &QPushButton::clicked, this, &frmMain::cmdAction_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &frmMain::cmdClose_Click);
    connect(optNow_, &QRadioButton::toggled, this, [this](bool on) { if (on) optNow_Click(); });
    connect(optEveyDay_, &QRadioButton::toggled, this, [this](bool on) { if (on) optEveyDay_Click(); });
    connect(optWeek_, &QRadioButton::toggled, this, [this](bool on) { if (on) optWeek_Click(); });
    connect(upDown1_, &UpDown::upClick, this, &frmMain::UpDown1_UpClick);
    connect(upDown1_, &UpDown::downClick, this, &frmMain::UpDown1_DownClick);
    connect(upDown2_, &UpDown::upClick, this, &frmMain::UpDown2_UpClick);
    connect(upDown2_, &UpDown::downClick, this, &frmMain::UpDown2_DownClick);
}

bool frmMain::cmdGetFile_Click() {
    return run_.cmdGetFile_Click();
}

std::string frmMain::caption() {
    return windowTitle().toStdString();
}

bool frmMain::showOptionsModal() {
    mnuOption_Click();
    return true;
}

void frmMain::setHourText(const std::string& text) {
    txtHH_->setText(q(text));
}

void frmMain::setMinuteText(const std::string& text) {
    txtMM_->setText(q(text));
}

void frmMain::cmdAction_Click() {
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void frmMain::cmdClose_Click() {
    close();
}

void frmMain::mnuClose_Click() {
    cmdClose_Click();
}

void frmMain::mnuOption_Click() {
    if (showOptions)
        showOptions();
}

void frmMain::mnuVersion_Click() {
    if (showVersion)
        showVersion();
}

void frmMain::applyMode(ScheduleMode mode) {
    ModeProperties properties = PropertiesOf(mode);
    cmdGetFile_->setVisible(properties.runButtonVisible);
    for (QWidget* widget : std::initializer_list<QWidget*>{fraGetTime_, lblGetTime_[0], lblGetTime_[1], txtHH_,
                                                            txtMM_, upDown1_, upDown2_})
        widget->setEnabled(properties.timeEntryEnabled);
    // A running timer keeps its beat: starting it again would put the next
    // check off by up to a whole interval at every switch between the daily
    // and the weekly mode.
    if (!properties.timerEnabled)
        timer1_->stop();
    else if (!timer1_->isActive())
        timer1_->start();
    QRadioButton* options[] = {optNow_, optEveyDay_, optWeek_};
    for (int i = 0; i < 3; ++i) {
        QFont font = options[i]->font();
        font.setBold(properties.bold[i]);
        options[i]->setFont(font);
    }
}

void frmMain::optNow_Click() {
    applyMode(ScheduleMode::Now);
}

void frmMain::optEveyDay_Click() {
    applyMode(ScheduleMode::EveryDay);
}

void frmMain::optWeek_Click() {
    applyMode(ScheduleMode::Week);
}

ScheduleMode frmMain::selectedMode() const {
    if (optNow_->isChecked())
        return ScheduleMode::Now;
    return optEveyDay_->isChecked() ? ScheduleMode::EveryDay : ScheduleMode::Week;
}

void frmMain::Timer1_Timer() {
    scheduler_.Timer1_Timer(txtHH_->text().toStdString(), txtMM_->text().toStdString(), selectedMode());
}

void frmMain::Timer2_Timer() {
    statusLabel_->setText(q(ClockText(services_.clock, services_.dates)));
}

QString frmMain::statusText() const {
    return statusLabel_->text();
}

void frmMain::txtHH_LostFocus() {
    txtHH_->setText(q(NormalizedTimeText(txtHH_->text().toStdString())));
}

void frmMain::txtMM_LostFocus() {
    txtMM_->setText(q(NormalizedTimeText(txtMM_->text().toStdString())));
}

void frmMain::UpDown1_UpClick() {
    txtHH_->setText(q(StepUp(txtHH_->text().toStdString(), 23)));
}

void frmMain::UpDown1_DownClick() {
    txtHH_->setText(q(StepDown(txtHH_->text().toStdString(), 23)));
}

void frmMain::UpDown2_UpClick() {
    txtMM_->setText(q(StepUp(txtMM_->text().toStdString(), 59)));
}

void frmMain::UpDown2_DownClick() {
    txtMM_->setText(q(StepDown(txtMM_->text().toStdString(), 59)));
}

bool frmMain::Form_Unload() {
    return RunCloseSequence(services_.backup, services_.box, services_.process, txtHH_->text().toStdString(),
                            txtMM_->text().toStdString());
}

void frmMain::endFromOutside() {
    EndWithoutAsking(services_.backup, services_.process, txtHH_->text().toStdString(), txtMM_->text().toStdString(),
                     services_.standardError);
}

void frmMain::commitSessionData() {
    sessionEnding_ = true;
    // Nobody may be asked while the session ends, and a failure here is met
    // again, and reported by the exit status, when the session ends us.
    StoreWindowSettings(services_.backup, txtHH_->text().toStdString(), txtMM_->text().toStdString());
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The ending session closes its windows; a question now would hold up the
    // logout until the session gives up on us.
    if (sessionEnding_) {
        event->accept();
        endFromOutside();
        return;
    }
    if (Form_Unload())
        event->ignore();
    else
        event->accept();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Maximising is not offered, but some window managers (openbox) keep every
    // title-bar button whatever the window asks for: the window goes back to its
    // size, once the state change has run its course.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); }, Qt::QueuedConnection);
    }
}


bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window tidies the field; a switch
        // to another application or the opening of a menu leaves it as typed.
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        bool withinWindow = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (withinWindow && watched == txtHH_)
            txtHH_LostFocus();
        else if (withinWindow && watched == txtMM_)
            txtMM_LostFocus();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarnwick
