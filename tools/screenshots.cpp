// Renders each window of the program, with the title bar and frame the window
// manager gives it, into a PNG for the README, and one of the Yes/No questions.
// The windows are built with in-memory settings and a fixed clock, so the
// pictures are the same on every machine that has the fonts. Run it on an X
// display with a window manager and ImageMagick (./scripts/screenshots sets
// them up); without a window manager, the pictures lack their frames.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "core/export_run.h"
#include "core/modBackup.h"
#include "qt/locale_date_format.h"
#include "qt/dialog_message_box.h"
#include "qt/translation.h"
#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/fake_process.h"
#include "support/fake_settings_store.h"
#include "support/fake_volumes.h"
#include "support/scripted_message_box.h"
#include "ui/frmMain.h"
#include "ui/frmOption.h"
#include "ui/frmPath.h"
#include "ui/frmVersion.h"
#include "ui/layout.h"

using namespace tarnwick;

namespace {

// Lets events through until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The window as the screen shows it, frame and title bar included: ImageMagick's
// import takes the frame the window manager drew around the window, once the
// manager has put one there.
bool saveShown(QWidget& window, const QString& folder, const char* name) {
    QString path = folder + "/" + QString::fromLatin1(name) + ".png";
    QElapsedTimer settle; // until the window has painted its last
    settle.start();
    waitFor([&] { return settle.elapsed() > 300; }, 1000);
    const QStringList arguments = {QStringLiteral("-frame"), QStringLiteral("-window"),
                                   QString::number(window.winId()), path};
    // A window being framed just then cannot be read; the next attempt can.
    bool taken = false;
    bool framed = false;
    for (int attempt = 0; attempt < 50 && !framed; ++attempt) {
        if (attempt > 0) {
            QElapsedTimer pause;
            pause.start();
            waitFor([&] { return pause.elapsed() > 100; }, 1000);
        }
        if (QProcess::execute(QStringLiteral("import"), arguments) != 0)
            continue;
        taken = true;
        framed = QImage(path).width() > window.width();
    }
    if (!taken) {
        std::fprintf(stderr, "could not take %s with ImageMagick's import\n", qPrintable(path));
        return false;
    }
    if (!framed)
        std::fprintf(stderr, "%s: no window manager framed the window; saved without its frame\n", name);
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool save(QWidget& window, const QString& folder, const char* name) {
    window.show();
    window.activateWindow();
    bool ok = saveShown(window, folder, name);
    window.hide();
    return ok;
}

// The first question of closing the main window, in the real message box.
bool saveQuestion(const QString& folder, const char* name) {
    bool ok = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        ok = saveShown(*box, folder, name);
        box->button(QMessageBox::No)->click();
    });
    poll.start();
    MessageBoxRequest request;
    request.text = "ﾊﾞｯｸｱｯﾌﾟを終了します。\r\nよろしいですか？";
    request.buttons = Buttons::YesNo;
    request.icon = Icon::Question;
    request.title = "Tarnwick";
    QtMessageBox box;
    box.show(request);
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InstallJapaneseQtTexts(app);
    UseDialogFontByDefault();
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(folder);

    FakeSettingsStore store;
    modBackup backup(store);
    backup.LoadSettings();
    backup.AppTitle = "Tarnwick";
    backup.Settings.FilePath = "/srv/oracle-backup";
    ScriptedMessageBox box;
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter(launcher, journal);
    FakeClock clock;
    clock.set(2, 30, 0);
    QtDateFormat dates(QLocale(QLocale::Japanese, QLocale::Japan));
    FakeProcess process;
    FakeVolumes volumes;
    volumes.mounts = {"/", "/srv", "/media/usb"};
    volumes.addFolder("/srv/oracle-backup");
    volumes.addFolder("/srv/oracle-backup/archive");
    volumes.addFolder("/srv/scripts");
    volumes.current = "/srv/oracle-backup";

    frmMain main({backup, box, starter, clock, dates, process});
    main.optWeek_Click();
    main.setHourText("02");
    main.setMinuteText("30");
    main.Timer2_Timer();
    bool ok = save(main, folder, "main");

    DialogServices services{backup, box, volumes};
    frmOption options(services);
    ok = save(options, folder, "options") && ok;
    QLineEdit folderBox;
    frmPath chooser(services, &folderBox);
    ok = save(chooser, folder, "folder-chooser") && ok;
    frmVersion about;
    ok = save(about, folder, "about") && ok;
    ok = saveQuestion(folder, "question") && ok;
    return ok ? 0 : 1;
}
