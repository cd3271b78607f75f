/*
 * Drives the "--wait /A" start from Startup::Form_Load through UnattendedWindow, ExportRun and
 * ExportStarter to WaitedRun, with a fake for every outside service. ScriptedWaiter plays the
 * child waiter. Each started child registers an end callback with watch, and one waitForAll call
 * plays the scripted ends in start order, then returns the scripted stop signal. LaunchFollower
 * passes each ended export to WaitedRun::launchEnded. WaitedRun decides the exit status that
 * FakeProcess records and the text written to the error stream. The tests check that status, the
 * number of waits, the error text, and the notifier, journal or message box.
 */
#include "core/waited_run.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "core/export_run.h"
#include "core/unattended_window.h"
#include "support/fake_journal.h"
#include "support/fake_backup_files.h"
#include "support/fake_launcher.h"
#include "support/fake_backup_files.h"
#include "support/fake_log_reader.h"
#include "support/fake_text_decoder.h"
#include "support/fake_notifier.h"
#include "support/fake_process.h"
#include "support/fake_settings_store.h"
#include "support/fake_text_decoder.h"
#include "support/scripted_message_box.h"

namespace tarnwick {
namespace {

// The children end, in the order they were started, the way the test says; a
// stop signal can be played as having come during the wait.
class ScriptedWaiter : public ChildWaiter {
public:
    // Only records the callback. The i-th watched child later receives ends[i], so the order in
    // which children are started fixes which scripted end each one gets.
    void watch(ProcessId pid, std::function<void(const ChildEnd&)> ended) override {
        watched.emplace_back(pid, std::move(ended));
    }
    // Plays one whole wait: first whileRunning, then every watched callback with its scripted end,
    // and last the stop signal, where 0 means none came. ends.at throws when a test scripts fewer
    // ends than children were watched, which fails the test instead of reading past the list.
    int waitForAll() override {
        ++waits;
        if (whileRunning)
            whileRunning();
        // An end may start and watch another child (AfterBackup): taken out
        // first, as the list may grow under it.
        for (std::size_t i = 0; i < watched.size(); ++i) {
            auto ended = std::move(watched[i].second);
            ended(ends.at(i));
        }
        // Emptied so that a second wait would find no children; the callbacks already played have
        // been moved out.
        watched.clear();
        return signal;
    }

    std::vector<std::pair<ProcessId, std::function<void(const ChildEnd&)>>> watched;
    std::vector<ChildEnd> ends; // the export's, then the batch file's, then AfterBackup's
    // A signal number; for example 15, which the first test expects to be reported as SIGTERM.
    int signal = 0;
    // Counts the calls of waitForAll, for tests that expect exactly one wait.
    int waits = 0;
    std::function<void()> whileRunning; // what the children do before they end
};

// "--wait /A" from start-up to exit status, with fakes all round.
struct WaitedRig {
    // An empty batchFile leaves BatFilePath empty, and the tests that pass "" script no end for a
    // batch file.
    explicit WaitedRig(const std::string& batchFile) {
        // Ties the follower's end of each export to WaitedRun, so the run learns an outcome only
        // when the waiter plays that export's end.
        follower.whenEnded([this](const FollowedExport& ended, const RunOutcome& outcome) {
            run.launchEnded(ended, outcome);
        });
        // The export writes a dump that looks like one.
        waiter.whileRunning = [this] {
            // Written while the children run, at the dump path built from FilePath /backup, so the
            // dump exists before the export's end is played.
            files.files["/backup/Exp80_system.dmp"] = std::string("\x03\x00\x01", 3) + "EXPORT:V08.00.05\nDSYSTEM\n";
        };
        store.set("FilePath", "/backup");
        store.set("BatFilePath", batchFile);
        // The "/A" argument is what sends Startup down the unattended path.
        process.arguments = "/A";
    }
    // Builds a fresh window and Startup on each call and runs Form_Load, which in these tests
    // carries through the whole wait; the window is destroyed on return.
    void formLoad() {
        UnattendedWindow window(exportRun, box, "Tarnwick.conf");
        Startup(backup, box, process, &run).Form_Load(window);
    }

    FakeSettingsStore store;
    modBackup backup{store};
    ScriptedMessageBox box;
    FakeLauncher launcher;
    FakeJournal journal;
    FakeNotifier notifier;
    ScriptedWaiter waiter;
    std::ostringstream errors;
    FakeBackupFiles files;
    FakeLogReader logReader;
    FakeTextDecoder decoder;
    LogReading logs{logReader, decoder, std::nullopt};
    // Members are built in declaration order. The waiter and the error stream exist before
    // WaitedRun, and the follower exists before ExportStarter takes its address and ExportRun
    // takes the starter.
    WaitedRun run{waiter, errors};
    LaunchFollower follower{waiter, journal, notifier, files, logs, launcher};
    ExportStarter starter{launcher, journal, &follower};
    ExportRun exportRun{backup, box, starter};
    FakeProcess process;
};

// A SIGTERM during the wait turns the export's clean end (status 0) into exit status 1, with
// exactly one line on the error stream.
TEST(WaitedRun, AStopSignalFailsTheRunEvenWhenTheChildrenEndWell) {
    WaitedRig rig("");
    rig.waiter.ends = {ChildEnd{false, 0, 1.0}};
    rig.waiter.signal = 15;
    rig.formLoad();
    EXPECT_EQ(rig.waiter.waits, 1);
    EXPECT_EQ(rig.process.endedWith, 1);
    EXPECT_EQ(rig.errors.str(),
              "tarnwick: stopped by SIGTERM while waiting; it was passed on to the export and the batch file\n");
}

// failAt(2, ...) makes the second launch fail, which is the batch file; the export, the first
// launch, is still waited for. The failure goes to the message box, not the error stream.
TEST(WaitedRun, ABatchFileThatCannotStartFailsTheRunAfterTheExportHasEnded) {
    WaitedRig rig("after.sh");
    rig.launcher.failAt(2, NotFoundError());
    rig.waiter.ends = {ChildEnd{false, 0, 1.0}};
    rig.formLoad();
    EXPECT_EQ(rig.waiter.waits, 1) << "the export that did start is still followed";
    EXPECT_EQ(rig.process.endedWith, 1);
    EXPECT_EQ(rig.box.shown.size(), 1u) << "the error report, as for /A";
    EXPECT_EQ(rig.errors.str(), "");
    ASSERT_FALSE(rig.journal.entries.empty());
    EXPECT_EQ(rig.journal.entries.back().event, "export ended");
}

// Only the batch file's end varies; the export always ends with 0. An end is {killed, number,
// ...}: {false, 2} is exit status 2, {true, 6} is death by signal 6, and -1 is reported as an
// unknown status. Each failure gives one notice, one error line and status 1.
TEST(WaitedRun, OnlyFailuresAreNotifiedAndWritten) {
    struct Case {
        const char* name;
        ChildEnd batchEnd;
        int status;
        std::size_t notices;
        std::string errors;
    };
    const Case cases[] = {
        {"both end well", {false, 0, 1.0}, 0, 0, ""},
        {"the batch file fails", {false, 2, 1.0}, 1, 1, "tarnwick: batch file /opt/oracle/bin/after.sh failed: exit status 2\n"},
        {"the batch file is killed", {true, 6, 1.0}, 1, 1,
         "tarnwick: batch file /opt/oracle/bin/after.sh failed: killed by SIGABRT (6)\n"},
        {"its end could not be learnt", {false, -1, 1.0}, 1, 1,
         "tarnwick: batch file /opt/oracle/bin/after.sh failed: exit status unknown\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitedRig rig("after.sh");
        rig.waiter.ends = {ChildEnd{false, 0, 1.0}, c.batchEnd};
        rig.formLoad();
        EXPECT_EQ(rig.process.endedWith, c.status);
        EXPECT_EQ(rig.notifier.shown.size(), c.notices);
        EXPECT_EQ(rig.errors.str(), c.errors);
    }
}

// AfterBackup names a program launched after the export, and its first argument must be "success"
// because the export ended with 0. A failed start reports the name as written in the settings,
// while a failed run reports the full path.
TEST(WaitedRun, AfterBackupThatFailsOrCannotStartFailsTheRun) {
    struct Case {
        const char* name;
        int failLaunch; // the n-th launch fails; 0 none
        std::vector<ChildEnd> ends;
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {"it ends well", 0, {{false, 0, 1.0}, {false, 0, 1.0}}, 0, ""},
        {"it fails", 0, {{false, 0, 1.0}, {false, 5, 1.0}}, 1,
         "tarnwick: AfterBackup program /opt/oracle/bin/report failed: exit status 5\n"},
        {"it cannot start", 2, {{false, 0, 1.0}}, 1,
         "tarnwick: AfterBackup program report could not be started: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitedRig rig("");
        rig.store.set("AfterBackup", "report");
        if (c.failLaunch)
            rig.launcher.failAt(c.failLaunch, NotFoundError());
        // In the cannot-start case only the export was watched, so only one end is scripted.
        rig.waiter.ends = c.ends;
        rig.formLoad();
        EXPECT_EQ(rig.process.endedWith, c.status);
        EXPECT_EQ(rig.errors.str(), c.errors);
        // The fake counts the failed launch too, so every case expects two launches.
        ASSERT_EQ(rig.launcher.launches.size(), 2u);
        EXPECT_EQ(rig.launcher.launches[1].arguments.at(0), "success");
    }
}

} // namespace
} // namespace tarnwick
