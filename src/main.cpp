#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "core/compression_step.h"
#include "core/in_place_compression.h"
#include "core/command_line.h"
#include "core/export_run.h"
#include "core/modBackup.h"
#include "core/oracle_environment.h"
#include "core/startup.h"
#include "core/unattended_window.h"
#include "core/waited_run.h"
#include "qt/dbus_notifier.h"
#include "qt/display_probe.h"
#include "qt/modal_windows.h"
#include "qt/session_bus.h"
#include "qt/settings_file_store.h"
#include "qt/termination_signals.h"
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
#include "posix/waiting_children.h"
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

// The export inherits our environment, and with it Oracle's character set.
std::string nlsLang() {
    const char* value = std::getenv("NLS_LANG");
    return value ? value : "";
}

std::string exportWarning() {
    const char* value = std::getenv("NLS_LANG");
    return NlsLangWarning(value ? std::optional<std::string>(value) : std::nullopt);
}

// What the end of a followed export is read from: its log, in the charset
// NLS_LANG names, and its dump.
struct ExportFiles {
    PosixBackupFiles files;
    PosixLogReader logReader;
    IconvDecoder decoder;
    LogReading reading{logReader, decoder, CharsetOfNlsLang(nlsLang())};
};

// What "--wait /A" adds to the unattended run: the export and the batch file stay
// our children and are followed to their end, which decides the exit status.
struct Waiting {
    Waiting(const sigset_t& stopSignals, Journal& journal)
        : children(stopSignals), run(children, std::cerr),
          follower(children, journal, notifier, exportFiles.files, exportFiles.reading, launcher),
          compression(compressor, inPlace, journal), compressDump(compression, notifier, [](const std::string& warning) {
              std::cerr << "tarnwick: " << warning << '\n' << std::flush;
          }) {
        // Nothing else to keep turning: the dump is compressed before the run ends.
        follower.addStep(compressDump);
        compressDump.then(follower.handOverAfterBackup());
        follower.whenEnded([this](const FollowedExport& ended, const RunOutcome& outcome) {
            run.launchEnded(ended, outcome);
        });
    }
    WaitingChildWatcher children;
    ExportFiles exportFiles;
    PosixLauncher launcher; // AfterBackup's
    // The run ends right after its last child: a bus that never answers must
    // not hold that up.
    SettledDBusNotifier notifier{std::chrono::seconds(2)};
    WaitedRun run;
    LaunchFollower follower;
    StreamingDumpCompressor compressor;
    InPlaceCompressionRunner inPlace{compressor};
    CompressionStep compression;
    CompressDumpStep compressDump;
};

// "/A" where nobody can see a window (cron, a stale DISPLAY, the offscreen
// platform): every box goes to standard error and nothing waits for a click.
int runWithoutDisplay(const CommandLine& line, IniSettingsStore& store, PosixProcess& process, Journal& journal,
                      Waiting* waiting) {
    modBackup backup(store);
    StderrMessageBox box;
    PosixLauncher launcher;
    ExportStarter starter(launcher, journal, waiting ? &waiting->follower : nullptr, exportWarning());
    starter.readsCompressionFrom(store);
    SystemClock clock;
    QtDateFormat dates;
    std::optional<UnattendedNames> names;
    if (line.names)
        names.emplace(UnattendedNames{*line.names, clock, dates});
    ExportRun run(backup, box, starter, names);
    UnattendedWindow window(run, box, store.filePath(kApplicationName));
    Startup(backup, box, process, waiting ? &waiting->run : nullptr, {&journal, &box}).Form_Load(window);
    return kExitFailed; // Form_Load ends the process on every path without a window
}

// --help, --version and a command line that is not understood end here.
int answerCommandLine(const CommandLine& line) {
    if (line.action == CommandLine::Action::Help)
        std::fputs(UsageText().c_str(), stdout);
    else if (line.action == CommandLine::Action::Version)
        std::fputs(kVersionLine, stdout);
    else {
        std::fprintf(stderr, "tarnwick: %s (see tarnwick --help)\n", line.problem.c_str());
        return kExitUsage;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitFailed;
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

    const CommandLine line = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.action != CommandLine::Action::Window && line.action != CommandLine::Action::Unattended)
        return answerCommandLine(line);
    const bool unattended = line.action == CommandLine::Action::Unattended;
    // Loading the settings may already have something to note (a file narrowed
    // to owner-only).
    SyslogJournal journal;
    // Blocked before any thread is made, so that none of them takes a stop signal
    // with its default action while the run waits.
    std::unique_ptr<Waiting> waiting;
    if (unattended && line.wait)
        waiting = std::make_unique<Waiting>(BlockStopSignals(), journal);

    IniSettingsStore store = line.settingsFile.empty()
                                 ? IniSettingsStore({}, &journal)
                                 : IniSettingsStore::InFile(InWorkingFolder(line.settingsFile), &journal);
    PosixProcess process(line.rest, store.filePath(kApplicationName));

    DisplayChoice display = ChooseDisplay(SystemDisplayProbes());
    if (display.kind == DisplayChoice::Kind::None || (unattended && display.kind == DisplayChoice::Kind::Invisible)) {
        if (unattended && waiting) {
            // The desktop notification needs Qt's bus, and that needs an application.
            KeepOffASessionBusThatDoesNotAnswer();
            QCoreApplication app(argc, argv);
            return runWithoutDisplay(line, store, process, journal, waiting.get());
        }
        if (unattended)
            return runWithoutDisplay(line, store, process, journal, nullptr);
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
    ExportFiles exportFiles;
    LaunchFollower follower(children, journal, notifier, exportFiles.files, exportFiles.reading, launcher);
    // Dumps are compressed beside the event loop; the close sequence stops them.
    StreamingDumpCompressor compressor;
    ThreadedCompressionRunner compressions(compressor);
    CompressionStep compression(compressor, compressions, journal);
    CompressDumpStep compressDump(compression, notifier);
    follower.addStep(compressDump);
    compressDump.then(follower.handOverAfterBackup());
    EndStoppingCompressions ending(process, compressions);
    // The window follows its exports to their end; "/A" starts one and ends at
    // once, "--wait /A" waits for it.
    ExportStarter starter(launcher, journal, !unattended ? &follower : waiting ? &waiting->follower : nullptr,
                          exportWarning());
    starter.readsCompressionFrom(store);
    SystemClock clock;
    QtDateFormat dates;
    PosixVolumes volumes;
    StderrMessageBox standardError;
    frmMain window({backup, box, starter, clock, dates, ending, line.names, &standardError});
    ConnectDialogs(window, {backup, box, volumes});

    if (!Startup(backup, box, process, waiting ? &waiting->run : nullptr, {&journal, &standardError}).Form_Load(window))
        return kExitFailed;
    // Ended from outside, the settings of this run are kept all the same; a
    // person closing the window still answers the two questions.
    TerminationSignals termination([&window](int) { window.endFromOutside(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.commitSessionData(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.endFromOutside(); });
    window.show();
    int status = app.exec();
    compressions.stopAll(); // while the step that reports them is still there
    return status;
}
