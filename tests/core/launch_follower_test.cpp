#include "core/launch_follower.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/export_run.h"
#include "support/configured_backup.h"
#include "support/fake_child_watcher.h"
#include "support/fake_journal.h"
#include "support/fake_log_reader.h"
#include "support/fake_launcher.h"
#include "support/fake_notifier.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "core/journal_line.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

using Urgency = Notifier::Urgency;

// The Run button's export in a window that follows what it starts; the export
// utility's log lands in the working folder, a temporary one here.
class FollowedExport : public testing::Test, protected ConfiguredBackup {
protected:
    FollowedExport() {
        backup.AutoRun = 1;
        backup.Settings.Connect = {"scott", "Ti ger;9"};
    }

    void writeLog(const std::string& text) { std::ofstream(work.path() / "Exp80_scott.log") << text; }
    ProcessId pidOf(std::size_t launch) const { return 1000 + ProcessId(launch); }
    // The process ends: it lets go of its dump, and its end is seen.
    bool end(ProcessId pid, const ChildEnd& how) {
        launcher.finish(pid);
        return watcher.end(pid, how);
    }
    std::string lastLine() const { return journal.lines().back(); }

    TempDir work;
    ScopedCwd inWork{work.path()}; // where the export utility writes its log
    FakeLauncher launcher;
    FakeJournal journal;
    FakeChildWatcher watcher;
    FakeNotifier notifier;
    FakeLogReader logs;
    LaunchFollower follower{watcher, journal, notifier, logs, launcher};
    ExportStarter starter{launcher, journal, &follower};
    ExportRun run{backup, box, starter};
};

TEST_F(FollowedExport, AFailedExportLeavesOneJournalLineAndOneNotification) {
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_TRUE(launcher.launches[0].staysOurChild);
    EXPECT_TRUE(launcher.launches[0].privateFiles);
    ASSERT_EQ(watcher.watched.size(), 1u);
    EXPECT_TRUE(notifier.shown.empty()) << "nothing is said while it runs";

    writeLog("EXP-00056: ORACLE error 1017 encountered\nEXP-00000: Export terminated unsuccessfully\n");
    ASSERT_TRUE(end(pidOf(0), {false, 1, 12.34}));
    // Started, the password left on its command line (it holds a blank), ended.
    ASSERT_EQ(journal.entries.size(), 3u);
    EXPECT_EQ(journal.entries[1].event, "export password visible to other users");
    EXPECT_EQ(journal.entries[2].priority, JournalPriority::Error);
    EXPECT_EQ(lastLine(), "export ended: trigger=unattended program=/opt/oracle/bin/EXP80 dump=/backup/Exp80_scott.dmp pid=1000 "
                          "status=1 verdict=\"Export terminated unsuccessfully\" elapsed=12.3s");
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップに失敗しました");
    EXPECT_EQ(notifier.shown[0].body, "Exp80_scott.dmp: 終了コード 1 (Export terminated unsuccessfully)");
    EXPECT_EQ(notifier.shown[0].urgency, Urgency::Critical);
    for (const std::string& line : journal.lines())
        EXPECT_EQ(line.find("Ti ger;9"), std::string::npos) << line;
}

TEST_F(FollowedExport, EachWayOfEndingIsJudgedAndToldOnce) {
    struct Case {
        const char* name;
        std::string log; // empty: the utility wrote none
        ChildEnd end;
        std::string journalTail;
        std::string summary; // empty: no notification
        std::string body;
        Urgency urgency;
    };
    const Case cases[] = {
        {"clean success", "Export terminated successfully without warnings.\n", {false, 0, 61},
         "status=0 verdict=\"Export terminated successfully without warnings.\" elapsed=61.0s", "", "", Urgency::Low},
        {"warnings", "EXP-00091\nExport terminated successfully with warnings.\n", {false, 0, 3},
         "status=0 verdict=\"Export terminated successfully with warnings.\" elapsed=3.0s",
         "バックアップは警告付きで終了しました",
         "Exp80_scott.dmp: 終了コード 0 (Export terminated successfully with warnings.)", Urgency::Low},
        {"killed", "About to export SCOTT's objects ...\n", {true, 9, 0.5}, "signal=9 verdict=\"\" elapsed=0.5s",
         "バックアップに失敗しました", "Exp80_scott.dmp: シグナル 9 で終了", Urgency::Critical},
        {"failed without a log", "", {false, 127, 0}, "status=127 verdict=\"\" elapsed=0.0s",
         "バックアップに失敗しました", "Exp80_scott.dmp: 終了コード 127", Urgency::Critical},
        {"success status but an unsuccessful verdict", "Export terminated unsuccessfully\n", {false, 0, 1},
         "status=0 verdict=\"Export terminated unsuccessfully\" elapsed=1.0s", "バックアップに失敗しました",
         "Exp80_scott.dmp: 終了コード 0 (Export terminated unsuccessfully)", Urgency::Critical},
    };
    std::size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(work.path() / "Exp80_scott.log");
        if (!c.log.empty())
            writeLog(c.log);
        notifier.shown.clear();
        ASSERT_TRUE(run.cmdGetFile_Click());
        ASSERT_TRUE(end(pidOf(launches++), c.end));
        EXPECT_FALSE(end(pidOf(launches - 1), c.end)) << "an end is reported once";
        std::string line = lastLine();
        EXPECT_EQ(line.substr(line.size() - c.journalTail.size()), c.journalTail) << line;
        if (c.summary.empty()) {
            EXPECT_TRUE(notifier.shown.empty());
            EXPECT_EQ(journal.entries.back().priority, JournalPriority::Info);
            continue;
        }
        ASSERT_EQ(notifier.shown.size(), 1u);
        EXPECT_EQ(notifier.shown[0].summary, c.summary);
        EXPECT_EQ(notifier.shown[0].body, c.body);
        EXPECT_EQ(notifier.shown[0].urgency, c.urgency);
    }
}

TEST_F(FollowedExport, TheBatchFileIsFollowedToo) {
    backup.Settings.BatFilePath = " /opt/after backup.sh ";
    backup.Settings.OracleVer = "01. ORACLE7.3 for Windows"; // writes no log
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_EQ(watcher.watched.size(), 2u);
    EXPECT_FALSE(launcher.launches[1].privateFiles) << "the batch file keeps the caller's umask";
    EXPECT_TRUE(launcher.launches[1].staysOurChild);

    ASSERT_TRUE(end(pidOf(1), {false, 2, 0.2}));
    EXPECT_EQ(lastLine(), "batch file ended: trigger=unattended program=\"/opt/after backup.sh\" "
                          "dump=/backup/Exp73_scott.dmp pid=1001 status=2 elapsed=0.2s");
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バッチファイルが失敗しました");
    EXPECT_EQ(notifier.shown[0].body, "after backup.sh: 終了コード 2");

    ASSERT_TRUE(end(pidOf(0), {false, 0, 30}));
    EXPECT_EQ(lastLine(), "export ended: trigger=unattended program=/opt/oracle/bin/EXP73 dump=/backup/Exp73_scott.dmp pid=1000 "
                          "status=0 verdict=\"\" elapsed=30.0s");
    EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST(UnfollowedExport, TheUnattendedRunHandsItsExportToTheSystem) {
    ConfiguredBackup configured;
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    ExportRun run{configured.backup, configured.box, starter};
    configured.backup.AutoRun = 1;
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_FALSE(launcher.launches[0].staysOurChild);
    EXPECT_TRUE(launcher.launches[0].privateFiles);
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// AfterBackup: started once the export has ended and been told of, with the
// outcome, the dump and the log; followed like the batch file.
class AfterBackupStep : public FollowedExport {
protected:
    AfterBackupStep() { backup.Settings.AfterBackup = " /srv/scripts/copy to nas.sh "; }
};

TEST_F(AfterBackupStep, GetsTheOutcomeTheDumpAndTheLogOnceTheExportHasEnded) {
    struct Case {
        const char* name;
        std::string log;
        ChildEnd end;
        const char* word;
    };
    const Case cases[] = {
        {"success", "Export terminated successfully without warnings.\n", {false, 0, 1}, "success"},
        {"warnings", "Export terminated successfully with warnings.\n", {false, 0, 1}, "warnings"},
        {"failure", "EXP-00000: Export terminated unsuccessfully\n", {false, 1, 1}, "failure"},
        {"killed", "", {true, 9, 1}, "failure"},
    };
    std::size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.cmdGetFile_Click());
        ProcessId exportPid = pidOf(launches);
        ASSERT_EQ(launcher.launches.size(), launches + 1) << "nothing else starts beside the export";
        writeLog(c.log);
        ASSERT_TRUE(end(exportPid, c.end));
        ASSERT_EQ(launcher.launches.size(), launches + 2);
        const LaunchRequest& after = launcher.launches.back();
        EXPECT_EQ(after.commandLine, "/srv/scripts/copy to nas.sh") << "trimmed, and one path blanks and all";
        EXPECT_TRUE(after.wholeLineMayNameAFile);
        EXPECT_TRUE(after.ourProgramOnly) << "the batch file's trust rules";
        EXPECT_TRUE(after.staysOurChild);
        EXPECT_EQ(after.arguments, (std::vector<std::string>{c.word, "/backup/Exp80_scott.dmp",
                                                             (work.path() / "Exp80_scott.log").string()}));
        EXPECT_EQ(journal.entries.back().event, "after-backup started");
        EXPECT_EQ(journal.entries.back().field("outcome"), c.word);
        // Followed to its end like the batch file: its end is journaled.
        ProcessId afterPid = pidOf(launches + 1);
        notifier.shown.clear();
        ASSERT_TRUE(end(afterPid, {false, 0, 0.5}));
        EXPECT_EQ(journal.entries.back().event, "after-backup ended");
        EXPECT_TRUE(notifier.shown.empty());
        launches += 2;
    }
}

TEST_F(AfterBackupStep, AFailureOrAProgramThatCannotStartIsToldOnTheDesktop) {
    ASSERT_TRUE(run.cmdGetFile_Click());
    writeLog("Export terminated successfully without warnings.\n");
    ASSERT_TRUE(end(pidOf(0), {false, 0, 1}));
    ASSERT_TRUE(end(pidOf(1), {false, 3, 0.5}));
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップ後の処理 (AfterBackup) が失敗しました");
    EXPECT_EQ(notifier.shown[0].urgency, Urgency::Critical);
    EXPECT_EQ(journal.entries.back().field("status"), "3");

    notifier.shown.clear();
    ASSERT_TRUE(run.cmdGetFile_Click());
    launcher.failAt(1, NotFoundError());
    ASSERT_TRUE(end(pidOf(2), {false, 0, 1}));
    EXPECT_EQ(journal.entries.back().event, "after-backup failed");
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップ後の処理 (AfterBackup) を開始できませんでした");
}

TEST_F(AfterBackupStep, ABatchFileEndingStartsNothing) {
    backup.Settings.BatFilePath = "beside.sh";
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_EQ(launcher.launches.size(), 2u);
    ASSERT_TRUE(end(pidOf(1), {false, 0, 1}));
    EXPECT_EQ(launcher.launches.size(), 2u) << "only the export's end is followed by AfterBackup";
}

TEST(AfterBackupUnfollowed, PlainUnattendedRunSaysOnceThatItRunsNone) {
    ConfiguredBackup configured;
    configured.backup.AutoRun = 1;
    configured.backup.Settings.AfterBackup = "/srv/scripts/after.sh";
    configured.backup.Settings.BatFilePath = "beside.sh";
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    ExportRun run{configured.backup, configured.box, starter};
    ASSERT_TRUE(run.cmdGetFile_Click());
    EXPECT_EQ(launcher.launches.size(), 2u) << "the export and the batch file only";
    int notRun = 0;
    for (const JournalEntry& entry : journal.entries)
        notRun += entry.event == "after-backup not run";
    EXPECT_EQ(notRun, 1);
}

} // namespace
} // namespace tarnwick
