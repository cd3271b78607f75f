/*
 * Checks what the journal records when an export is launched, either from the Run button or
 * unattended. Each started, failed or refused program becomes one entry with a priority, and
 * JournalLine turns that entry into a single text line. The fixture connects FakeLauncher and
 * FakeJournal through ExportStarter into the ExportRun that reads the backup settings, so each
 * cmdGetFile_Click can be traced straight into journal entries. The tests also pin down how
 * refusals and shared-folder warnings are reported, and that the password never reaches a line.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/export_run.h"
#include "core/launch_journal.h"
#include "support/configured_backup.h"
#include "support/fake_journal.h"
#include "core/errors.h"
#include "support/fake_launcher.h"
#include "core/journal_line.h"

namespace tarnwick {
namespace {

// Plain paths, including non-ASCII ones, are written bare. Empty values, blanks, '=', quotes,
// backslashes and control characters force quoting with escapes, so a value holding "\n" stays one
// line and cannot forge a second "export started" entry.
TEST(JournalLine, QuotesOnlyWhatWouldBreakTheLine) {
    struct Case {
        std::string value;
        std::string written;
    };
    const Case cases[] = {
        {"/backup/Exp80_scott.dmp", "/backup/Exp80_scott.dmp"},
        {"/バックアップ/Exp_scott_土.dmp", "/バックアップ/Exp_scott_土.dmp"},
        {"", "\"\""},
        {"/opt/after backup.sh", "\"/opt/after backup.sh\""},
        {"a=b", "\"a=b\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"/evil\nexport started: pid=1", "\"/evil\\nexport started: pid=1\""},
        {"tab\tcr\r\x1b", "\"tab\\tcr\\r\\x1b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The trailing pid field shows that a quoted value ends where it should and does not
        // swallow the next field.
        JournalEntry entry{JournalPriority::Info, "export started", {{"dump", c.value}, {"pid", "7"}}};
        EXPECT_EQ(JournalLine(entry), "export started: dump=" + c.written + " pid=7");
    }
}

// The Run button's export and "/A" as the journal sees them.
class LaunchJournal : public testing::Test, protected ConfiguredBackup {
protected:
    // With AutoRun 1 the trigger field reads "unattended"; with 0 it reads "button". This password
    // has no blank, so no "password visible" entry appears in these tests.
    LaunchJournal() {
        backup.AutoRun = 1;
        backup.Settings.Connect = {"scott", "Ti-ger;9"};
    }

    FakeLauncher launcher;
    FakeJournal journal;
    // Members are built in declaration order, so launcher and journal must come before starter,
    // and starter before run; backup and box come from the base and exist first.
    ExportStarter starter{launcher, journal};
    ExportRun run{backup, box, starter};
};

TEST_F(LaunchJournal, EveryLaunchLeavesOneLine) {
    struct Case {
        const char* name;
        std::uint8_t autoRun;
        std::string oracleVer;
        std::string batFilePath;
        // The number counts launches within one run: the export is the first and the batch file
        // the second.
        int failAt; // 1: the export fails, 2: the batch file
        std::vector<std::string> lines;
        std::vector<JournalPriority> priorities;
    };
    // Version "02" gives EXP80 and the Exp80 dump; version "03" gives EXP and Exp81, as the second
    // case shows.
    const std::string dump = " dump=/backup/Exp80_scott.dmp";
    // Batch paths are trimmed, and one made only of blanks means no batch file. A missing export
    // is logged with the program as configured, not a resolved path. An unknown version is refused
    // before anything starts, with empty program and dump fields.
    const Case cases[] = {
        {"export and batch file", 0, "02. ORACLE8 for Windows", "  /opt/after backup.sh ", 0,
         {"export started: trigger=button program=/opt/oracle/bin/EXP80" + dump + " pid=1000",
          "batch file started: trigger=button program=\"/opt/after backup.sh\"" + dump + " pid=1001"},
         {JournalPriority::Info, JournalPriority::Info}},
        {"unattended, export only", 1, "03. ORACLE8i for Windows", "   ", 0,
         {"export started: trigger=unattended program=/opt/oracle/bin/EXP dump=/backup/Exp81_scott.dmp pid=1000"},
         {JournalPriority::Info}},
        {"export program missing", 1, "02. ORACLE8 for Windows", "after.sh", 1,
         {"export failed: trigger=unattended program=EXP80" + dump +
          " error=2 message=\"No such file or directory\""},
         {JournalPriority::Error}},
        {"batch file fails", 1, "02. ORACLE8 for Windows", "after.sh", 2,
         {"export started: trigger=unattended program=/opt/oracle/bin/EXP80" + dump + " pid=1000",
          "batch file failed: trigger=unattended program=after.sh" + dump +
          " error=2 message=\"No such file or directory\""},
         {JournalPriority::Info, JournalPriority::Error}},
        {"unknown version", 1, "9i", "after.sh", 0,
         {"export refused: trigger=unattended program=\"\" dump=\"\" error=22 message=\"Oracle のバージョン \\\"9i\\\" "
          "は 01, 02, 03 のどれでもないため、起動するエクスポートプログラムがありません\""},
         {JournalPriority::Warning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the launcher restarts pid numbering at 1000 and drops earlier failures, so
        // every case starts clean.
        launcher = FakeLauncher();
        journal.entries.clear();
        if (c.failAt)
            launcher.failAt(c.failAt, NotFoundError());
        backup.AutoRun = c.autoRun;
        backup.Settings.OracleVer = c.oracleVer;
        backup.Settings.BatFilePath = c.batFilePath;
        run.cmdGetFile_Click();
        EXPECT_EQ(journal.lines(), c.lines);
        std::vector<JournalPriority> priorities;
        for (const JournalEntry& entry : journal.entries)
            priorities.push_back(entry.priority);
        EXPECT_EQ(priorities, c.priorities);
    }
}

// The first export is never finished, so the second click finds its dump still locked and is
// refused. The program field keeps the configured name because nothing was started.
TEST_F(LaunchJournal, ARefusedExportIsAWarningAndStartsNothing) {
    run.cmdGetFile_Click();
    run.cmdGetFile_Click();
    ASSERT_EQ(journal.entries.size(), 2u);
    const JournalEntry& refused = journal.entries[1];
    EXPECT_EQ(refused.event, "export refused");
    EXPECT_EQ(refused.priority, JournalPriority::Warning);
    EXPECT_EQ(refused.field("trigger"), "unattended");
    EXPECT_EQ(refused.field("program"), "EXP80") << "no program was started";
    EXPECT_EQ(refused.field("message"),
              "同じダンプファイルに書き込み中のエクスポートがまだ終了していません: /backup/Exp80_scott.dmp"
              " (ロックファイル /backup/Exp80_scott.dmp.lock)");
    // Lines and entries match one to one, so the refusal message added no extra line.
    EXPECT_EQ(journal.lines().size(), 2u);
}

// A refusal for a planted file is a refusal too, not a failed launch; and a
// team's folder without the sticky bit is used, but noted.
TEST_F(LaunchJournal, RefusalsAndSharedFoldersAreWarnings) {
    // A refusal raised by the launcher is logged as "export refused" at Warning, not as a failed
    // launch.
    launcher.failAt(1, RefusalError(EPERM, "/backup/Exp80_scott.dmp はシンボリックリンクです"));
    run.cmdGetFile_Click();
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].event, "export refused");
    EXPECT_EQ(journal.entries[0].priority, JournalPriority::Warning);

    // The second click starts normally. The shared-folder warning follows the "export started"
    // entry and names the folder with chmod 3770 advice.
    launcher.sharedFolders = {"/backup"};
    run.cmdGetFile_Click();
    ASSERT_EQ(journal.entries.size(), 3u);
    EXPECT_EQ(journal.entries[1].event, "export started");
    EXPECT_EQ(journal.entries[2].priority, JournalPriority::Warning);
    EXPECT_EQ(journal.entries[2].field("folder"), "/backup");
    EXPECT_NE(journal.entries[2].field("advice").find("chmod 3770"), std::string::npos);
}

// Expected entries: click one gives export started, password warning and batch started (3); click
// two a refusal (4); click three export started, password warning and batch failed (7); click four
// export failed (8).
TEST_F(LaunchJournal, NeverHoldsThePassword) {
    // With a blank in it, the password stays on the command line, and each started
    // export says so in a line of its own.
    backup.Settings.Connect[1] = "Ti ger;9";
    const std::string password = backup.Settings.Connect[1];
    // A launcher whose message repeats the command line, password and all.
    ErrorInfo echoing = NotFoundError();
    echoing.description = "cannot start EXP80 scott/" + password + "@ExampleDb (" + password + ")";

    backup.Settings.BatFilePath = "after.sh";
    run.cmdGetFile_Click();                        // started, both
    run.cmdGetFile_Click();                        // refused
    // Finishing the launched programs releases the dump lock, so the next click is not refused.
    launcher.finishAll();
    launcher.failAt(2, echoing);
    run.cmdGetFile_Click();                        // batch file fails
    launcher.finishAll();
    launcher.failAt(1, echoing);
    run.cmdGetFile_Click();                        // export fails

    ASSERT_EQ(journal.entries.size(), 8u);
    EXPECT_EQ(journal.entries[1].event, "export password visible to other users");
    // Every line is checked for the whole password and for its first word alone.
    for (const std::string& line : journal.lines()) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find(password), std::string::npos);
        EXPECT_EQ(line.find("Ti ger"), std::string::npos);
    }
    // Both copies of the password in the launcher's message are replaced by "***".
    EXPECT_EQ(journal.entries.back().field("message"), "cannot start EXP80 scott/***@ExampleDb (***)");
}

} // namespace
} // namespace tarnwick
