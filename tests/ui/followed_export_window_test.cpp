// The window with real launches: what an export leaves behind when it ends must
// never hold up the window's thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/launch_follower.h"
#include "posix/backup_files.h"
#include "posix/iconv_decoder.h"
#include "posix/log_reader.h"
#include "posix/process_launcher.h"
#include "qt/watched_children.h"
#include "support/configured_backup.h"
#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_notifier.h"
#include "support/fake_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/frmMain.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

class WindowFollowingAnExport : public testing::Test, protected ConfiguredBackup {
protected:
    WindowFollowingAnExport() {
        // An export that runs until told to end, and writes no log of its own.
        std::ofstream(temp.path() / "bin" / "exp80")
            << "#!/bin/sh\nn=0; while [ ! -e " << go() << " ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n";
        fs::permissions(temp.path() / "bin" / "exp80", fs::perms::owner_all);
        backup.Settings.FilePath = (temp.path() / "backup").string();
        backup.AutoRun = 1; // no question
    }
    std::string go() const { return (temp.path() / "go").string(); }
    bool ended() const {
        for (const JournalEntry& entry : journal.entries)
            if (entry.event == "export ended")
                return true;
        return false;
    }

    static bool makeFolders(const fs::path& root) {
        for (const char* folder : {"bin", "backup", "work"})
            fs::create_directories(root / folder);
        return true;
    }

    TempDir temp;
    bool folders = makeFolders(temp.path());
    ScopedEnv path{"PATH", (temp.path() / "bin").string() + ":/usr/bin:/bin"};
    ScopedCwd inWork{temp.path() / "work"};
    PosixLauncher launcher;
    QtChildWatcher watcher;
    FakeJournal journal;
    FakeNotifier notifier;
    PosixBackupFiles files;
    PosixLogReader logReader;
    IconvDecoder decoder;
    LogReading logs{logReader, decoder, std::nullopt};
    LaunchFollower follower{watcher, journal, notifier, files, logs, launcher};
    ExportStarter starter{launcher, journal, &follower};
    FakeClock clock;
    FakeDateFormat dates;
    FakeProcess process;
    frmMain window{{backup, box, starter, clock, dates, process}};
};

// Someone swaps the log for a FIFO while the export runs; reading its verdict
// once froze the window for good, clock and scheduler included.
TEST_F(WindowFollowingAnExport, AFIFOForALogDoesNotStopTheClock) {
    clock.set(2, 29, 58);
    window.Timer2_Timer();
    const QString before = window.statusText();
    ASSERT_TRUE(window.cmdGetFile_Click()) << (box.shown.empty() ? "" : box.shown[0].text);
    const fs::path log = temp.path() / "work" / "Exp80_system.log";
    fs::remove(log);
    ASSERT_EQ(mkfifo(log.c_str(), 0666), 0);
    std::ofstream(go()).put('\n');

    // Bounded: a window stuck opening the FIFO is freed by a writer after a while.
    std::atomic<bool> done{false}, freed{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 150 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            int fd = open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            freed = fd >= 0;
            if (fd >= 0)
                close(fd);
        }
    });
    QDeadlineTimer deadline(20000);
    while (!ended() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The clock moves on, and the window's own timer shows it.
    clock.set(2, 30, 1);
    while (window.statusText() == before && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    done = true;
    watchdog.join();

    EXPECT_TRUE(ended()) << "the export's end was never seen";
    EXPECT_FALSE(freed) << "the window waited on the FIFO until someone wrote to it";
    EXPECT_NE(window.statusText(), before) << "the clock stopped";
}

} // namespace
} // namespace tarnwick
