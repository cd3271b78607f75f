// Renders each window of the program into a PNG, for the README. The windows are
// built with in-memory settings and a fixed clock, so the pictures are the same
// on every machine that has the fonts.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

#include "core/export_run.h"
#include "core/modBackup.h"
#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/fake_process.h"
#include "support/fake_settings_store.h"
#include "support/fake_volumes.h"
#include "support/scripted_message_box.h"
#include "platform/qt_date_format.h"
#include "ui/frmMain.h"
#include "ui/frmOption.h"
#include "ui/frmPath.h"
#include "ui/frmVersion.h"

using namespace tarnwick;

namespace {

bool save(QWidget& window, const QString& folder, const char* name) {
    window.show();
    QApplication::processEvents();
    QString path = folder + "/" + QString::fromLatin1(name) + ".png";
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    window.hide();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
    return ok ? 0 : 1;
}
