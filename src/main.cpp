#include <QApplication>
#include <cstdio>

#include "core/export_run.h"
#include "core/modBackup.h"
#include "core/startup.h"
#include "core/text.h"
#include "core/unattended_window.h"
#include "platform/display.h"
#include "platform/ini_settings_store.h"
#include "platform/launcher_posix.h"
#include "platform/posix_process.h"
#include "platform/posix_volumes.h"
#include "platform/qt_date_format.h"
#include "platform/qt_message_box.h"
#include "platform/qt_translation.h"
#include "platform/stderr_message_box.h"
#include "platform/system_clock.h"
#include "ui/frmMain.h"
#include "ui/windows.h"

using namespace tarnwick;

namespace {

// "/A" from cron: no window, no display; every box goes to standard error.
int runWithoutDisplay(PosixProcess& process) {
    IniSettingsStore store;
    modBackup backup(store);
    StderrMessageBox box;
    PosixLauncher launcher;
    ExportStarter starter(launcher);
    ExportRun run(backup, box, starter);
    UnattendedWindow window(run);
    Startup(backup, box, process).Form_Load(window);
    return kExitFailed; // Form_Load ends the process on every path without a window
}

} // namespace

int main(int argc, char* argv[]) {
    PosixProcess process(argc, argv);
    if (!DisplayReachable()) {
        if (TrimBlanks(process.commandLine()) == "/A")
            return runWithoutDisplay(process);
        std::fprintf(stderr, "tarnwick: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY); "
                             "only the unattended run \"tarnwick /A\" works without one\n");
        return 2;
    }

    QApplication app(argc, argv);
    InstallJapaneseQtTexts(app);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QApplication::setDesktopFileName(QStringLiteral("tarnwick"));

    IniSettingsStore store;
    modBackup backup(store);
    QtMessageBox box;
    PosixLauncher launcher;
    ExportStarter starter(launcher);
    SystemClock clock;
    QtDateFormat dates;
    PosixVolumes volumes;
    frmMain window({backup, box, starter, clock, dates, process});
    ConnectDialogs(window, {backup, box, volumes});

    if (!Startup(backup, box, process).Form_Load(window))
        return kExitFailed;
    window.show();
    return app.exec();
}
