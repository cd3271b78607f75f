/*
 * Drives ExportRun's Run button with a LaunchFollower attached, then plays out how each started
 * process ends. A click makes the starter launch the export, and any batch file, through the
 * launcher; each pid is registered with the watcher, and an existing dump is first set aside at
 * kPrev. Ending a pid through end() makes the follower judge the log's verdict and the dump's
 * first bytes. It then journals one "ended" entry, may notify the desktop, and keeps, removes or
 * restores dumps before the whenEnded listener runs. The AfterBackup and NLS_LANG fixtures reuse
 * this setup, and the last plain test shows that without a follower nothing is watched or set
 * aside.
 */
#include "core/launch_follower.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "core/export_run.h"
#include "core/oracle_environment.h"
#include "core/journal_line.h"
#include "support/configured_backup.h"
#include "support/fake_backup_files.h"
#include "support/fake_child_watcher.h"
#include "support/fake_journal.h"
#include "support/fake_log_reader.h"
#include "support/fake_launcher.h"
#include "support/fake_notifier.h"
#include "support/fake_text_decoder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using Urgency = Notifier::Urgency;

// The first bytes of a dump written by Oracle 8.0.5's export, then some data.
const std::string kGoodDump = std::string("\x03\x00\x01", 3) + "EXPORT:V08.00.05\nDSCOTT\nRUSERS\n";
// The same header plus one more line, so it compares unequal to kGoodDump and shows which dump
// ends up at the dump's name.
const std::string kOlderDump = std::string("\x03\x00\x01", 3) + "EXPORT:V08.00.05\nDSCOTT\nRUSERS\nyesterday\n";
// The dump path the configured 8.0 export writes; journal lines and notification bodies are
// matched against this exact string.
const std::string kDump = "/backup/Exp80_scott.dmp";
// Where the earlier dump waits while a followed run is in flight; at the end it is removed or
// renamed back.
const std::string kPrev = "/backup/Exp80_scott.dmp.prev";

const std::string kSuccess = "Export terminated successfully without warnings.\n";
const std::string kWarnings = "EXP-00091: Exporting questionable statistics.\nExport terminated successfully with warnings.\n";
// Ends with the EXP-00000 line, so the verdict is Unsuccessful and journal lines quote that line.
const std::string kFailure = "EXP-00056: ORACLE error 1017 encountered\nEXP-00000: Export terminated unsuccessfully\n";

// The Run button's export in a window that follows what it starts; the export
// utility's log lands in the working folder.
class FollowedRun : public testing::Test, protected ConfiguredBackup {
protected:
    // AutoRun = 1 gives the trigger=unattended seen in every journal line. The password holds a
    // semicolon, and the first test swaps it for one with a blank.
    FollowedRun() {
        backup.AutoRun = 1;
        backup.Settings.Connect = {"scott", "Tiger;9"};
    }

    // The log sits in the working folder because the current directory is moved there. Failure
    // notifications end with this path.
    std::string logFile() const { return (work.path() / "Exp80_scott.log").string(); }
    void writeLog(const std::string& text) { std::ofstream(logFile(), std::ios::binary) << text; }
    // No dump, no previous one, no log.
    void clearFiles() {
        // Only dump files and the log are cleared; journal, launches and notifications carry over
        // unless a test clears them.
        files.files.clear();
        std::filesystem::remove(logFile());
    }
    // Pids are expected to follow launch order from 1000, as pid=1000 and pid=1001 in the journal
    // lines show. A test that launches repeatedly must count every launch.
    ProcessId pidOf(std::size_t launch) const { return 1000 + ProcessId(launch); }
    // The process ends: it lets go of its dump, and its end is seen.
    bool end(ProcessId pid, const ChildEnd& how) {
        launcher.finish(pid);
        return watcher.end(pid, how);
    }
    std::string lastLine() const { return journal.lines().back(); }
    // Event names from index first on, used to compare the sequence of journaled steps.
    std::vector<std::string> eventsFrom(std::size_t first) const {
        std::vector<std::string> events;
        for (std::size_t i = first; i < journal.entries.size(); ++i)
            events.push_back(journal.entries[i].event);
        return events;
    }

    TempDir work;
    // Declared after work, so the folder exists before the current directory moves into it.
    ScopedCwd inWork{work.path()}; // where the export utility writes its log
    FakeLauncher launcher;
    FakeJournal journal;
    FakeChildWatcher watcher;
    FakeNotifier notifier;
    FakeBackupFiles files;
    FakeLogReader logReader;
    FakeTextDecoder decoder;
    // Members are constructed in declaration order, so logs exists before follower, follower
    // before starter, and starter before run. Passing &follower is what makes the starter's
    // launches followed.
    LogReading logs{logReader, decoder, std::nullopt};
    LaunchFollower follower{watcher, journal, notifier, files, logs, launcher};
    ExportStarter starter{launcher, journal, &follower};
    ExportRun run{backup, box, starter};
};

TEST_F(FollowedRun, AFailedExportIsToldOnceAndTheLastGoodDumpComesBack) {
    // The loop at the end checks that this password appears in no journal line.
    backup.Settings.Connect = {"scott", "Ti ger;9"};
    // An older dump is present, so the click must move it to kPrev before launching.
    files.files[kDump] = kOlderDump;
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_TRUE(launcher.launches[0].staysOurChild);
    EXPECT_TRUE(launcher.launches[0].privateFiles);
    EXPECT_EQ(launcher.launches[0].commandLine, DailyExportCommand(backup.Settings).commandLine)
        << "the command line does not change";
    ASSERT_EQ(watcher.watched.size(), 1u);
    EXPECT_EQ(files.files.count(kDump), 0u);
    EXPECT_EQ(files.files[kPrev], kOlderDump);
    EXPECT_TRUE(notifier.shown.empty()) << "nothing is said while it runs";

    // A truncated dump, a failing log and status 1 make the run failed. The half-written dump is
    // removed and kOlderDump is renamed back.
    files.files[kDump] = std::string("\x03\x00\x01", 3) + "EXPORT:V08.00.05\nDSC"; // cut short
    writeLog(kFailure);
    // ChildEnd reads here as signalled flag, status or signal number, then elapsed seconds; 12.34
    // is journaled as elapsed=12.3s.
    ASSERT_TRUE(end(pidOf(0), {false, 1, 12.34}));
    EXPECT_EQ(files.files[kDump], kOlderDump);
    EXPECT_FALSE(files.has(kPrev));
    EXPECT_TRUE(std::filesystem::exists(logFile())) << "the log says why";
    std::vector<std::string> lines = journal.lines();
    // Set aside, started, the password left on its command line (it holds a
    // blank), ended, and the dumps sorted out.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "previous dump kept: trigger=unattended dump=" + kDump + " from=" + kDump + " to=" + kPrev);
    EXPECT_EQ(journal.entries[2].event, "export password visible to other users");
    EXPECT_EQ(lines[3], "export ended: trigger=unattended program=/opt/oracle/bin/EXP80 dump=" + kDump +
                            " pid=1000 status=1 verdict=\"EXP-00000: Export terminated unsuccessfully\" outcome=failed "
                            "elapsed=12.3s");
    // The failed end is journaled at Error priority.
    EXPECT_EQ(journal.entries[3].priority, JournalPriority::Error);
    EXPECT_EQ(lines[4], "failed dump removed: trigger=unattended dump=" + kDump + " file=" + kDump);
    EXPECT_EQ(lines[5], "previous dump restored: trigger=unattended dump=" + kDump + " from=" + kPrev + " to=" + kDump);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップに失敗しました");
    // The body is the dump's file name, the exit code and the verdict in parentheses, then the
    // log's path on its own line.
    EXPECT_EQ(notifier.shown[0].body, "Exp80_scott.dmp: 終了コード 1 (EXP-00000: Export terminated unsuccessfully)\n"
                                      "ログ: " + logFile());
    EXPECT_EQ(notifier.shown[0].urgency, Urgency::Critical);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Ti ger;9"), std::string::npos) << line;
}

TEST_F(FollowedRun, EachWayOfEndingIsJudgedAndToldOnce) {
    struct Case {
        const char* name;
        std::string log; // empty: the utility wrote none
        std::optional<std::string> dump; // what it left at the dump's name
        ChildEnd end;
        std::string journalTail;
        std::string summary; // empty: no notification
        std::string body;    // before the log's line
        Urgency urgency;
    };
    // These texts appear both in the journal's dump-check field and on the body's second line.
    const std::string noDump = "ダンプファイルが作成されていません: " + kDump;
    const std::string oddDump = "ダンプファイルの先頭がエクスポートの形式ではありません: " + kDump;
    // A clean success notifies nobody. A signal or a non-zero status fails even with no log, and
    // an unsuccessful verdict overrides status 0. Messages without a verdict turn status 0 into
    // warnings but leave a bad status failed. A missing or empty dump fails a success, while a
    // dump with unknown first bytes only warns.
    const Case cases[] = {
        {"clean success", kSuccess, kGoodDump, {false, 0, 61},
         "status=0 verdict=\"Export terminated successfully without warnings.\" outcome=success elapsed=61.0s", "", "",
         Urgency::Low},
        {"warnings", kWarnings, kGoodDump, {false, 0, 3},
         "status=0 verdict=\"Export terminated successfully with warnings.\" outcome=warnings elapsed=3.0s",
         "バックアップは警告付きで終了しました",
         "Exp80_scott.dmp: 終了コード 0 (Export terminated successfully with warnings.)", Urgency::Low},
        {"killed", "About to export SCOTT's objects ...\n", kGoodDump, {true, 9, 0.5},
         "signal=9 verdict=\"\" outcome=failed elapsed=0.5s", "バックアップに失敗しました",
         "Exp80_scott.dmp: シグナル 9 で終了", Urgency::Critical},
        {"failed without a log", "", std::nullopt, {false, 127, 0}, "status=127 verdict=\"\" outcome=failed elapsed=0.0s",
         "バックアップに失敗しました", "Exp80_scott.dmp: 終了コード 127", Urgency::Critical},
        {"success status but an unsuccessful verdict", "Export terminated unsuccessfully\n", kGoodDump, {false, 0, 1},
         "status=0 verdict=\"Export terminated unsuccessfully\" outcome=failed elapsed=1.0s", "バックアップに失敗しました",
         "Exp80_scott.dmp: 終了コード 0 (Export terminated unsuccessfully)", Urgency::Critical},
        {"messages but no verdict", "EXP-00056: ORACLE error 3113 encountered\n", kGoodDump, {false, 0, 2},
         "status=0 verdict=\"\" last-message=\"EXP-00056: ORACLE error 3113 encountered\" outcome=warnings elapsed=2.0s",
         "バックアップは警告付きで終了しました", "Exp80_scott.dmp: 終了コード 0 (EXP-00056: ORACLE error 3113 encountered)",
         Urgency::Low},
        {"messages, no verdict and a bad status", "ORA-12154: TNS:could not resolve service name\n", std::nullopt,
         {false, 1, 2},
         "status=1 verdict=\"\" last-message=\"ORA-12154: TNS:could not resolve service name\" outcome=failed elapsed=2.0s",
         "バックアップに失敗しました", "Exp80_scott.dmp: 終了コード 1 (ORA-12154: TNS:could not resolve service name)",
         Urgency::Critical},
        {"success but no dump", kSuccess, std::nullopt, {false, 0, 1},
         "status=0 verdict=\"Export terminated successfully without warnings.\" dump-check=\"" + noDump +
             "\" outcome=failed elapsed=1.0s",
         "バックアップに失敗しました",
         "Exp80_scott.dmp: 終了コード 0 (Export terminated successfully without warnings.)\n" + noDump,
         Urgency::Critical},
        {"success but an empty dump", kSuccess, "", {false, 0, 1},
         "status=0 verdict=\"Export terminated successfully without warnings.\" dump-check=\"" + noDump +
             "\" outcome=failed elapsed=1.0s",
         "バックアップに失敗しました",
         "Exp80_scott.dmp: 終了コード 0 (Export terminated successfully without warnings.)\n" + noDump,
         Urgency::Critical},
        {"success but a dump of unknown make", kSuccess, "arguments: scott/tiger\n", {false, 0, 1},
         "status=0 verdict=\"Export terminated successfully without warnings.\" dump-check=\"" + oddDump +
             "\" outcome=warnings elapsed=1.0s",
         "バックアップは警告付きで終了しました",
         "Exp80_scott.dmp: 終了コード 0 (Export terminated successfully without warnings.)\n" + oddDump, Urgency::Low},
    };
    // Counts launches across rows because pids keep rising for the fixture's whole life.
    std::size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No dump exists at the click, so nothing is set aside and no restore steps follow.
        clearFiles();
        if (!c.log.empty())
            writeLog(c.log);
        notifier.shown.clear();
        ASSERT_TRUE(run.cmdGetFile_Click());
        // Written after the click; a dump present at the click would have been moved to kPrev.
        if (c.dump)
            files.files[kDump] = *c.dump;
        ASSERT_TRUE(end(pidOf(launches++), c.end));
        // A repeated end is refused, and no second notification may appear.
        EXPECT_FALSE(end(pidOf(launches - 1), c.end)) << "an end is reported once";
        // The last "export ended" entry is used, because dump removal or restore entries can
        // follow it.
        std::string line = JournalLine(journal.entries.back());
        for (const JournalEntry& entry : journal.entries) {
            if (entry.event == "export ended")
                line = JournalLine(entry);
        }
        // Only the tail is compared, since the line begins with trigger, program, dump and pid.
        // The min keeps substr in range for a short line.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.journalTail.size())), c.journalTail) << line;
        if (c.summary.empty()) {
            EXPECT_TRUE(notifier.shown.empty());
            continue;
        }
        ASSERT_EQ(notifier.shown.size(), 1u);
        EXPECT_EQ(notifier.shown[0].summary, c.summary);
        EXPECT_EQ(notifier.shown[0].body, c.body + "\nログ: " + logFile());
        EXPECT_EQ(notifier.shown[0].urgency, c.urgency);
        // Cleared only on notifying rows. The search for the last "export ended" entry keeps the
        // clean-success row right when its entries remain.
        journal.entries.clear();
    }
}

// Whatever way an export ends, the dump's name holds the last good dump
// afterwards, and no ".prev" is left beside it.
TEST_F(FollowedRun, TheDumpsNameAlwaysHoldsTheLastGoodDump) {
    // events is compared from the start's own entry, which is "export started" or "export failed".
    struct Case {
        const char* name;
        bool dumpBefore;
        std::string log;
        std::optional<std::string> newDump;
        std::optional<ChildEnd> end; // none: the program could not be started
        std::optional<std::string> dumpAfter;
        std::vector<std::string> events; // from the start's own line on
    };
    // Success or warnings remove kPrev. A failure or a signal removes the new dump and restores
    // the old one. A success with no dump, or a start that fails, restores the old dump without a
    // removal step. With no earlier dump, a failure leaves nothing at the dump's name.
    const Case cases[] = {
        {"success replaces it", true, kSuccess, kGoodDump, ChildEnd{false, 0, 1}, kGoodDump,
         {"export started", "export ended", "previous dump removed"}},
        {"warnings replace it", true, kWarnings, kGoodDump, ChildEnd{false, 0, 1}, kGoodDump,
         {"export started", "export ended", "previous dump removed"}},
        {"a failure after truncating it", true, kFailure, "\x03", ChildEnd{false, 1, 1}, kOlderDump,
         {"export started", "export ended", "failed dump removed", "previous dump restored"}},
        {"killed", true, "About to export ...\n", kGoodDump.substr(0, 20), ChildEnd{true, 9, 1}, kOlderDump,
         {"export started", "export ended", "failed dump removed", "previous dump restored"}},
        {"success without a dump", true, kSuccess, std::nullopt, ChildEnd{false, 0, 1}, kOlderDump,
         {"export started", "export ended", "previous dump restored"}},
        {"not started", true, "", std::nullopt, std::nullopt, kOlderDump, {"export failed", "previous dump restored"}},
        {"a first failure leaves no dump", false, kFailure, "\x03", ChildEnd{false, 1, 1}, std::nullopt,
         {"export started", "export ended", "failed dump removed"}},
        {"a first success", false, kSuccess, kGoodDump, ChildEnd{false, 0, 1}, kGoodDump, {"export started", "export ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFiles();
        journal.entries.clear();
        launcher.launches.clear();
        if (c.dumpBefore)
            files.files[kDump] = kOlderDump;
        // Arranges for the launch to fail with an exec-format error, so the click returns false.
        if (!c.end)
            launcher.failAt(1, {8, "Tarnwick", "Exec format error", "", 0});
        bool started = run.cmdGetFile_Click();
        // On a mismatch, the message box's last text is printed to show why.
        ASSERT_EQ(started, c.end.has_value()) << box.texts().back();
        if (c.dumpBefore) {
            EXPECT_EQ(eventsFrom(0).front(), "previous dump kept");
        }
        // Skips the "previous dump kept" entry written before the start.
        std::size_t afterStart = c.dumpBefore ? 1 : 0;
        if (c.end) {
            if (!c.log.empty())
                writeLog(c.log);
            if (c.newDump)
                files.files[kDump] = *c.newDump;
            ASSERT_EQ(watcher.watched.size(), 1u);
            // The pid is taken from the watcher, not from pidOf, because launches are cleared
            // between rows.
            ASSERT_TRUE(end(watcher.watched.begin()->first, *c.end));
        }
        EXPECT_EQ(eventsFrom(afterStart), c.events);
        EXPECT_EQ(files.has(kDump), c.dumpAfter.has_value());
        if (c.dumpAfter) {
            EXPECT_EQ(files.files[kDump], *c.dumpAfter);
        }
        EXPECT_FALSE(files.has(kPrev));
        // The lock taken around the renames has been let go once the row ends.
        EXPECT_FALSE(files.insideLock);
    }
}

// The window was closed while an export ran: the next followed run of that dump
// finds both files and keeps whichever is known good.
TEST_F(FollowedRun, ADumpLeftWithItsPreviousOneKeepsTheGoodOne) {
    struct Case {
        const char* name;
        std::optional<std::string> dump;
        std::optional<std::string> log; // none: not in the working folder
        std::string kept;
        std::vector<std::string> events;
    };
    // A leftover dump with good first bytes is kept when its log has a success or warnings
    // verdict, or when no log is found. A log without a verdict, an empty dump or a failure makes
    // kOlderDump come back. After that, the surviving dump is set aside again for the new run.
    const Case cases[] = {
        {"it ended well", kGoodDump, kSuccess, kGoodDump, {"previous dump removed", "previous dump kept"}},
        {"it ended with warnings", kGoodDump, kWarnings, kGoodDump, {"previous dump removed", "previous dump kept"}},
        {"its log is elsewhere", kGoodDump, std::nullopt, kGoodDump, {"previous dump removed", "previous dump kept"}},
        {"it failed", kGoodDump, kFailure, kOlderDump,
         {"failed dump removed", "previous dump restored", "previous dump kept"}},
        {"it was killed: a log without a verdict", kGoodDump, "About to export ...\n", kOlderDump,
         {"failed dump removed", "previous dump restored", "previous dump kept"}},
        {"it left an empty dump", "", kSuccess, kOlderDump,
         {"failed dump removed", "previous dump restored", "previous dump kept"}},
        {"it left no dump", std::nullopt, kSuccess, kOlderDump, {"previous dump restored", "previous dump kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFiles();
        journal.entries.clear();
        // A .prev beside the dump means an earlier followed run never reached its end.
        files.files[kPrev] = kOlderDump;
        if (c.dump)
            files.files[kDump] = *c.dump;
        if (c.log)
            writeLog(*c.log);
        ASSERT_TRUE(run.cmdGetFile_Click());
        std::vector<std::string> events = eventsFrom(0);
        // Drops this run's own start, leaving only the steps that settled the leftover files.
        events.pop_back(); // export started
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(files.files[kPrev], c.kept) << "set aside for this run";
        EXPECT_FALSE(files.has(kDump));
        EXPECT_EQ(journal.entries[0].field("reason").empty(), false) << "a settled leftover says why";
        // Ends this row's export without reporting it, so the next row starts with nothing
        // followed.
        launcher.finishAll();
        watcher.watched.clear();
    }
}

TEST_F(FollowedRun, APreviousDumpSomebodyElseLeftIsNeverPutBack) {
    // kPrev belongs to another user, so it is never restored. The click renames our dump over it
    // even though "\x03" is not a known good dump.
    files.files[kPrev] = "another user's file";
    files.othersFiles.insert(kPrev);
    files.files[kDump] = "\x03"; // not known good, yet ours
    ASSERT_TRUE(run.cmdGetFile_Click());
    EXPECT_EQ(journal.entries[0].event, "previous dump kept") << "set aside over the stranger's name";
    EXPECT_EQ(files.files[kPrev], "\x03");
}

TEST_F(FollowedRun, ADumpLockedByAnotherRunAtTheEndIsLeftAsItIs) {
    files.files[kDump] = kOlderDump;
    ASSERT_TRUE(run.cmdGetFile_Click());
    files.files[kDump] = "\x03";
    writeLog(kFailure);
    // Another run holds the dump's lock at the end, so the failed dump stays and kOlderDump stays
    // at kPrev. One Warning entry gives the reason.
    files.heldElsewhere.insert(kDump);
    ASSERT_TRUE(end(pidOf(0), {false, 1, 1}));
    EXPECT_EQ(files.files[kDump], "\x03");
    EXPECT_EQ(files.files[kPrev], kOlderDump);
    EXPECT_EQ(journal.entries.back().priority, JournalPriority::Warning);
    EXPECT_EQ(lastLine(), "dump files left as they are: trigger=unattended dump=" + kDump + " previous=" + kPrev +
                              " reason=\"another export of this dump holds its lock\"");
}

TEST_F(FollowedRun, WhatCannotBeRenamedIsLeftAndSaid) {
    struct Case {
        const char* name;
        bool symlink;
        int renameError;
        std::string event;
    };
    // A symlink at the dump's name, or a refused rename into kPrev, means nothing is set aside.
    // Either is journaled above Info, and the export still starts.
    const Case cases[] = {
        {"a symlink where the dump is: the user's own arrangement", true, 0, "previous dump not kept"},
        {"the folder refuses the rename", false, EACCES, "dump file not renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFiles();
        files.symlinks.clear();
        files.failures.clear();
        journal.entries.clear();
        files.files[kDump] = kOlderDump;
        if (c.symlink)
            files.symlinks.insert(kDump);
        // The failure is keyed on kPrev, the rename's target.
        if (c.renameError)
            files.failures[kPrev] = c.renameError;
        ASSERT_TRUE(run.cmdGetFile_Click()) << "the export still runs, as it always did";
        EXPECT_EQ(journal.entries[0].event, c.event);
        EXPECT_NE(journal.entries[0].priority, JournalPriority::Info);
        // It fails: nothing of what is there was set aside by us, so nothing is removed.
        writeLog(kFailure);
        ASSERT_EQ(watcher.watched.size(), 1u);
        ASSERT_TRUE(end(watcher.watched.begin()->first, {false, 1, 1}));
        // After the failure the dump is still present, and "export ended" is the last entry, with
        // no removal or restore after it.
        EXPECT_TRUE(files.has(kDump));
        EXPECT_EQ(journal.entries.back().event, "export ended");
    }
}

TEST_F(FollowedRun, TheBatchFileIsFollowedToo) {
    // The blanks around the path are trimmed, and the journal quotes the path because of its inner
    // blank. The 7.3 export writes no log, so its verdict stays empty.
    backup.Settings.BatFilePath = " /opt/after backup.sh ";
    backup.Settings.OracleVer = "01. ORACLE7.3 for Windows"; // writes no log
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_EQ(watcher.watched.size(), 2u);
    // The second launch is the batch file. Unlike the export, it does not ask for private file
    // permissions.
    EXPECT_FALSE(launcher.launches[1].privateFiles) << "the batch file keeps the caller's umask";
    EXPECT_TRUE(launcher.launches[1].staysOurChild);

    // The batch file's own status 2 fails it, and its notification names only the file's base
    // name.
    ASSERT_TRUE(end(pidOf(1), {false, 2, 0.2}));
    EXPECT_EQ(lastLine(), "batch file ended: trigger=unattended program=\"/opt/after backup.sh\" "
                          "dump=/backup/Exp73_scott.dmp pid=1001 status=2 outcome=failed elapsed=0.2s");
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バッチファイルが失敗しました");
    EXPECT_EQ(notifier.shown[0].body, "after backup.sh: 終了コード 2");

    files.files["/backup/Exp73_scott.dmp"] = kGoodDump;
    // With no log, status 0 and a dump present give success. That success adds no notification, so
    // the count stays at one.
    ASSERT_TRUE(end(pidOf(0), {false, 0, 30}));
    EXPECT_EQ(lastLine(), "export ended: trigger=unattended program=/opt/oracle/bin/EXP73 dump=/backup/Exp73_scott.dmp pid=1000 "
                          "status=0 verdict=\"\" outcome=success elapsed=30.0s");
    EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST_F(FollowedRun, EveryEndReachesTheListenerLastWithTheOutcomeJudged) {
    // Each end records its kind, its result, whether the process ran, and how many journal entries
    // existed when the listener ran.
    std::vector<std::tuple<LaunchKind, LaunchOutcome, bool, std::size_t>> heard; // kind, outcome, ended, journal size
    follower.whenEnded([&](const FollowedExport& ended, const RunOutcome& outcome) {
        heard.emplace_back(ended.subject.kind, outcome.result, outcome.end.has_value(), journal.entries.size());
    });
    backup.Settings.BatFilePath = "/opt/after.sh";
    files.files[kDump] = kOlderDump;
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_TRUE(end(pidOf(1), {false, 4, 1}));
    writeLog(kWarnings);
    files.files[kDump] = kGoodDump;
    ASSERT_TRUE(end(pidOf(0), {false, 0, 1}));
    launcher.failAt(1, {8, "Tarnwick", "Exec format error", "", 0});
    ASSERT_FALSE(run.cmdGetFile_Click());

    ASSERT_EQ(heard.size(), 3u);
    // Four entries at the batch file's end and six at the export's pin the listener after each
    // end's own journal entries.
    EXPECT_EQ(heard[0], std::make_tuple(LaunchKind::BatchFile, LaunchOutcome::Failed, true, std::size_t(4)));
    EXPECT_EQ(heard[1], std::make_tuple(LaunchKind::Export, LaunchOutcome::Warnings, true, std::size_t(6)))
        << "after the journal and the previous dump's removal";
    EXPECT_EQ(std::get<0>(heard[2]), LaunchKind::Export);
    EXPECT_EQ(std::get<1>(heard[2]), LaunchOutcome::Failed);
    // A launch that fails is still reported, with no end.
    EXPECT_FALSE(std::get<2>(heard[2])) << "it never started";
    EXPECT_EQ(files.files[kDump], kGoodDump) << "the dump of the run that warned is back";
}

// Without a follower the export is not kept as a child, and whileLocked is false, so no dump is
// set aside.
TEST(UnfollowedExport, TheUnattendedRunHandsItsExportToTheSystemAndRenamesNothing) {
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
    EXPECT_FALSE(launcher.launches[0].whileLocked) << "it cannot know the outcome, so it keeps nothing aside";
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// AfterBackup: started once the export has ended and been told of, with the
// outcome, the dump and the log; followed like the batch file.
class AfterBackupRun : public FollowedRun {
protected:
    // The blanks around the path must be trimmed before it is launched.
    AfterBackupRun() { backup.Settings.AfterBackup = " /srv/scripts/copy to nas.sh "; }
};

// After the export ends, AfterBackup gets three arguments: an outcome word, the dump path and the
// log path. A killed export with no log gives "failure"; note the word is "failure" while the
// journal's outcome is "failed".
TEST_F(AfterBackupRun, GetsTheOutcomeTheDumpAndTheLogOnceTheExportHasEnded) {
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
    // Each row launches the export and AfterBackup, so the count rises by two per row.
    std::size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.cmdGetFile_Click());
        ProcessId exportPid = pidOf(launches);
        ASSERT_EQ(launcher.launches.size(), launches + 1) << "nothing else starts beside the export";
        writeLog(c.log);
        files.files[kDump] = kGoodDump;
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
        // A clean AfterBackup end is journaled but shows no notification.
        ASSERT_TRUE(end(afterPid, {false, 0, 0.5}));
        EXPECT_EQ(journal.entries.back().event, "after-backup ended");
        EXPECT_TRUE(notifier.shown.empty());
        launches += 2;
    }
}

TEST_F(AfterBackupRun, AFailureOrAProgramThatCannotStartIsToldOnTheDesktop) {
    ASSERT_TRUE(run.cmdGetFile_Click());
    writeLog("Export terminated successfully without warnings.\n");
    files.files[kDump] = kGoodDump;
    ASSERT_TRUE(end(pidOf(0), {false, 0, 1}));
    // Status 3 from AfterBackup gives a Critical notification, and the journal keeps its status.
    ASSERT_TRUE(end(pidOf(1), {false, 3, 0.5}));
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップ後の処理 (AfterBackup) が失敗しました");
    EXPECT_EQ(notifier.shown[0].urgency, Urgency::Critical);
    EXPECT_EQ(journal.entries.back().field("status"), "3");

    notifier.shown.clear();
    ASSERT_TRUE(run.cmdGetFile_Click());
    // Set after the export started, so the launch that fails is AfterBackup's, and "after-backup
    // failed" is journaled.
    launcher.failAt(1, NotFoundError());
    files.files[kDump] = kGoodDump;
    ASSERT_TRUE(end(pidOf(2), {false, 0, 1}));
    EXPECT_EQ(journal.entries.back().event, "after-backup failed");
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップ後の処理 (AfterBackup) を開始できませんでした");
}

// Only the export's end is followed by AfterBackup; the batch file ending with status 0 adds no
// launch.
TEST_F(AfterBackupRun, ABatchFileEndingStartsNothing) {
    backup.Settings.BatFilePath = "beside.sh";
    ASSERT_TRUE(run.cmdGetFile_Click());
    ASSERT_EQ(launcher.launches.size(), 2u);
    ASSERT_TRUE(end(pidOf(1), {false, 0, 1}));
    EXPECT_EQ(launcher.launches.size(), 2u) << "only the export's end is followed by AfterBackup";
}

// Without a follower, AfterBackup cannot be started on an outcome. That is journaled exactly once,
// and only two launches happen.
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

namespace tarnwick {
namespace {

// An export started without NLS_LANG: warned of at its start, and its end is
// "warnings" at best, wherever it is told.
class StartedWithoutNlsLang : public FollowedRun {
protected:
    // NlsLangWarning(std::nullopt) is the warning for a missing NLS_LANG; warnedRun starts through
    // this starter instead of the fixture's own.
    ExportStarter warnedStarter{launcher, journal, &follower, NlsLangWarning(std::nullopt)};
    ExportRun warnedRun{backup, box, warnedStarter};
};

// A clean success is lowered to Warnings, and a failure stays Failed. Exactly one start warning
// mentions US7ASCII. The notification body names NLS_LANG only when the result is Warnings.
TEST_F(StartedWithoutNlsLang, IsWarnedOfAtItsStartAndEndsWithWarningsAtBest) {
    struct Case {
        const char* name;
        std::string log;
        ChildEnd end;
        LaunchOutcome result;
    };
    const Case cases[] = {
        {"a clean success", kSuccess, {false, 0, 1}, LaunchOutcome::Warnings},
        {"a failure stays one", kFailure, {false, 1, 1}, LaunchOutcome::Failed},
    };
    std::size_t launches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RunOutcome> told;
        follower.whenEnded([&](const FollowedExport&, const RunOutcome& outcome) { told.push_back(outcome); });
        std::size_t first = journal.entries.size();
        ASSERT_TRUE(warnedRun.cmdGetFile_Click());
        std::vector<std::string> warnings;
        for (std::size_t i = first; i < journal.entries.size(); ++i)
            if (journal.entries[i].event == "export warning")
                warnings.push_back(journal.entries[i].field("warning"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("US7ASCII"), std::string::npos);
        writeLog(c.log);
        files.files[kDump] = kGoodDump;
        notifier.shown.clear();
        ASSERT_TRUE(end(pidOf(launches), c.end));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].result, c.result);
        ASSERT_EQ(notifier.shown.size(), 1u);
        bool namesTheFix = notifier.shown[0].body.find("NLS_LANG") != std::string::npos;
        EXPECT_EQ(namesTheFix, c.result == LaunchOutcome::Warnings) << notifier.shown[0].body;
        ++launches;
    }
    // Any set value, even one naming US7ASCII, silences the warning, while an empty string does
    // not.
    EXPECT_TRUE(NlsLangWarning(std::string("AMERICAN_AMERICA.US7ASCII")).empty()) << "any value silences it";
    EXPECT_FALSE(NlsLangWarning(std::string()).empty()) << "an empty one does not";
}

} // namespace
} // namespace tarnwick
