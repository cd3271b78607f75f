#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/compression_step.h"
#include "core/export_run.h"
#include "core/modBackup.h"
#include "core/startup.h"
#include "core/text.h"
#include "core/unattended_window.h"
#include "qt/dbus_notifier.h"
#include "qt/display_probe.h"
#include "qt/modal_windows.h"
#include "qt/session_bus.h"
#include "qt/settings_file_store.h"
#include "posix/backup_files.h"
#include "posix/dump_compressor.h"
#include "posix/iconv_decoder.h"
#include "posix/log_reader.h"
#include "posix/process_launcher.h"
#include "posix/this_process.h"
#include "qt/mounted_volumes.h"
#include "qt/threaded_compression.h"
#include "qt/watched_children.h"
#include "qt/locale_date_format.h"
#include "qt/dialog_message_box.h"
#include "qt/translation.h"
#include "posix/stderr_message_box.h"
#include "posix/syslog_journal.h"
#include "posix/system_clock.h"
#include "ui/frmMain.h"
#include "ui/layout.h"
#include "ui/windows.h"

using namespace tarnwick;

namespace {

// Cron and init systems sometimes start us with a standard stream closed. A file
// we open would then get that number, and a message meant for standard error
// would be written into the settings or a lock file.
void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0)
            ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

// "/A" where nobody can see a window (cron, a stale DISPLAY, the offscreen
// platform): every box goes to standard error and nothing waits for a click.
int runWithoutDisplay(IniSettingsStore& store, PosixProcess& process, Journal& journal) {
    modBackup backup(store);
    StderrMessageBox box;
    PosixLauncher launcher;
    ExportStarter starter(launcher, journal);
    starter.readsCompressionFrom(store);
    ExportRun run(backup, box, starter);
    UnattendedWindow window(run, box, store.filePath(kApplicationName));
    Startup(backup, box, process).Form_Load(window);
    return kExitFailed; // Form_Load ends the process on every path without a window
}

} // namespace

int main(int argc, char* argv[]) {
    keepStandardStreamsOpen();
    // A reader of our standard error that has gone away must not decide our exit
    // status; the write just fails.
    ::signal(SIGPIPE, SIG_IGN);
    // Some daemons and wrappers start their children with SIGCHLD ignored, which
    // the children inherit; our own children would then be reaped by the kernel
    // before we could learn how they ended: the display probe would find no
    // display, and every export the window follows would count as failed.
    ::signal(SIGCHLD, SIG_DFL);

    // Loading the settings may already have something to note (a file narrowed
    // to owner-only).
    SyslogJournal journal;
    IniSettingsStore store({}, &journal);
    PosixProcess process(argc, argv, store.filePath(kApplicationName));
    const bool unattended = TrimBlanks(process.commandLine()) == "/A";

    DisplayChoice display = ChooseDisplay(SystemDisplayProbes());
    if (display.kind == DisplayChoice::Kind::None || (unattended && display.kind == DisplayChoice::Kind::Invisible)) {
        if (unattended)
            return runWithoutDisplay(store, process, journal);
        std::fprintf(stderr, "tarnwick: no display could be reached to open a window on (DISPLAY, WAYLAND_DISPLAY); "
                             "only the unattended run \"tarnwick /A\" works without one\n");
        return 2;
    }

    // The platform that was reached, so that Qt does not try another one.
    std::vector<char*> qtArguments(argv, argv + argc);
    std::string platformOption = "-platform";
    qtArguments.push_back(platformOption.data());
    qtArguments.push_back(display.platform.data());
    int qtArgumentCount = int(qtArguments.size());
    qtArguments.push_back(nullptr);

    // Neither the menus nor anything else of ours may wait on a session bus that
    // accepts and never answers: the window draws its own menu bar (a global menu
    // would be asked for over the bus, synchronously, while the window is built),
    // and a bus that does not answer now is not used at all.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    KeepOffASessionBusThatDoesNotAnswer();
    QApplication app(qtArgumentCount, qtArguments.data());
    InstallJapaneseQtTexts(app);
    UseDialogFontByDefault();
    KeepModalWindowsOnScreen(app);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tarnwick.Tarnwick"));

    modBackup backup(store);
    QtMessageBox box;
    PosixLauncher launcher;
    QtChildWatcher children;
    DBusNotifier notifier;
    PosixBackupFiles files;
    PosixLogReader logReader;
    IconvDecoder decoder;
    // The export inherits our environment, and with it the charset of its log.
    const char* nlsLang = std::getenv("NLS_LANG");
    LogReading logs{logReader, decoder, CharsetOfNlsLang(nlsLang ? nlsLang : "")};
    LaunchFollower follower(children, journal, notifier, files, logs);
    // Dumps are compressed beside the event loop; the close sequence stops them.
    StreamingDumpCompressor compressor;
    ThreadedCompressionRunner compressions(compressor);
    CompressionStep compression(compressor, compressions, journal);
    CompressDumpStep compressDump(compression, notifier);
    follower.addStep(compressDump);
    EndStoppingCompressions ending(process, compressions);
    // The window follows its exports to their end; "/A" starts one and ends at once.
    ExportStarter starter(launcher, journal, unattended ? nullptr : &follower);
    starter.readsCompressionFrom(store);
    SystemClock clock;
    QtDateFormat dates;
    PosixVolumes volumes;
    frmMain window({backup, box, starter, clock, dates, ending});
    ConnectDialogs(window, {backup, box, volumes});

    if (!Startup(backup, box, process).Form_Load(window))
        return kExitFailed;
    window.show();
    int status = app.exec();
    compressions.stopAll(); // while the step that reports them is still there
    return status;
}
