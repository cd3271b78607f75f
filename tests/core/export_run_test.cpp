/*
 * Drives ExportRun::cmdGetFile_Click against a configured backup, a scripted message box, a
 * FakeLauncher and a FakeJournal, with ExportStarter between the run and the launcher. Unless
 * AutoRun is set, a click asks a yes/no question first. It then builds the export from the
 * settings as they are at that moment, launches it minimized, and after that launches the trimmed
 * batch file if one is set. A failure is shown as an error report placed at cmdGetFile_Click, and
 * a failed or refused export keeps the batch file from starting. Further tests cover a second
 * export onto a dump still being written, where the password goes, and settings that hold line
 * breaks or NUL.
 */
#include <gtest/gtest.h>

#include "core/export_run.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/configured_backup.h"

namespace tarnwick {
namespace {

// The export line for the fixture's default settings, with the connection word moved out to the
// parameter file.
const std::string kExport80 =
    "EXP80 GRANTS=Y  FILE=/backup/Exp80_system.dmp LOG=Exp80_system.log";
const std::string kQuestion = "ﾊﾞｯｸｱｯﾌﾟを実行します。\r\nよろしいですか？";

// ConfiguredBackup is a base class, so its backup and box exist before these members. The members
// are built in declaration order, which is why starter can take launcher and journal, and run can
// take starter.
class RunButton : public testing::Test, protected ConfiguredBackup {
protected:
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    ExportRun run{backup, box, starter};
};

// Only the question is shown. Its default button is Yes, but answering No launches nothing.
TEST_F(RunButton, NoStartsNothing) {
    box.answer(Answer::No);
    run.cmdGetFile_Click();
    ASSERT_EQ(box.shown.size(), 1u);
    const MessageBoxRequest& question = box.shown[0];
    EXPECT_EQ(question.text, kQuestion);
    EXPECT_EQ(question.buttons, Buttons::YesNo);
    EXPECT_EQ(question.icon, Icon::Question);
    EXPECT_EQ(question.defaultButton, Answer::Yes);
    EXPECT_EQ(question.title, "Tarnwick");
    EXPECT_TRUE(launcher.launches.empty());
}

TEST_F(RunButton, YesStartsTheExportThenTheTrimmedBatchFile) {
    // The blanks around the path are trimmed and the blank inside it is kept. A manual run also
    // leaves AutoRun and RunLatch at 0.
    backup.Settings.BatFilePath = "  /opt/after backup.sh  ";
    box.answer(Answer::Yes);
    run.cmdGetFile_Click();
    EXPECT_EQ(box.texts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(launcher.commandLines(), (std::vector<std::string>{kExport80, "/opt/after backup.sh"}));
    for (const auto& launch : launcher.launches)
        EXPECT_EQ(launch.style, WindowStyle::MinimizedFocus);
    EXPECT_EQ(backup.AutoRun, 0);
    EXPECT_EQ(backup.RunLatch, 0);
}

TEST_F(RunButton, AutoRunAsksNothing) {
    backup.AutoRun = 1;
    // A path made only of blanks trims to empty, so no batch launch follows.
    backup.Settings.BatFilePath = "   ";
    run.cmdGetFile_Click();
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(launcher.commandLines(), std::vector<std::string>{kExport80});
}

TEST_F(RunButton, FailedExportShowsTheReportAndStartsNoBatchFile) {
    backup.Settings.BatFilePath = "after.sh";
    // The failed export attempt still counts as a launch, so a count of one shows that the batch
    // file never followed. The report shows number 2 after the question.
    launcher.failAt(1, NotFoundError());
    run.cmdGetFile_Click();
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[1].text, "ｴﾗｰ番号  2\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                                 "No such file or directory");
    EXPECT_EQ(box.shown[1].icon, Icon::Exclamation);
    EXPECT_EQ(box.shown[1].title, "Tarnwick");
    EXPECT_EQ(launcher.launches.size(), 1u);
}

// The leading blank makes the release unknown. The report, numbered 22, quotes the value as stored
// and lists the accepted codes.
TEST_F(RunButton, UnknownVersionStartsNothingAndNamesTheEntry) {
    backup.AutoRun = 1;
    backup.Settings.OracleVer = " 03. ORACLE8i for Windows";
    backup.Settings.BatFilePath = "after.sh";
    run.cmdGetFile_Click();
    EXPECT_TRUE(launcher.launches.empty()) << "neither the export nor the batch file";
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "ｴﾗｰ番号  22\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                                 "Oracle のバージョン \" 03. ORACLE8i for Windows\" は 01, 02, 03 のどれでもないため、"
                                 "起動するエクスポートプログラムがありません");
    EXPECT_EQ(box.shown[0].icon, Icon::Exclamation);
}

TEST_F(RunButton, FailedBatchFileIsReportedAfterTheExportStarted) {
    backup.AutoRun = 1;
    backup.Settings.BatFilePath = "after.sh";
    // The batch file fails after the export has started. Only that failure is reported, with its
    // number and the path put before the system's text.
    launcher.failAt(2, {8, "Tarnwick", "Exec format error", "", 0});
    run.cmdGetFile_Click();
    EXPECT_EQ(launcher.commandLines(), (std::vector<std::string>{kExport80, "after.sh"}));
    ASSERT_EQ(box.shown.size(), 1u);
    // The system's words alone would not say which file could not be run.
    EXPECT_EQ(box.shown[0].text, "ｴﾗｰ番号  8\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                                 "バッチファイル after.sh (PATH から検索): Exec format error");
}

// The second click reads the settings afresh and builds the EXP73 line for scott. finishAll first
// ends the earlier export so its dump is not held.
TEST_F(RunButton, SettingsChangedBetweenClicksApplyAtOnce) {
    backup.AutoRun = 1;
    run.cmdGetFile_Click();
    launcher.finishAll();
    backup.Settings.OracleVer = "01. ORACLE7.3 for Windows";
    backup.Settings.Connect = {"scott", "tiger"};
    run.cmdGetFile_Click();
    EXPECT_EQ(launcher.commandLines(),
              (std::vector<std::string>{kExport80, "EXP73 FILE=/backup/Exp73_scott.dmp OWNER=scott"}));
}

// Launch order is: 0 export, 1 batch, 2 refused export, 3 scott's export, 4 batch, 5 system's
// export, 6 batch. The refused attempt is still recorded with its exclusive file, and its report,
// numbered 16, names the path without the doubled separator.
TEST_F(RunButton, ExportStillWritingTheSameDumpIsNotStartedTwice) {
    backup.AutoRun = 1;
    backup.Settings.BatFilePath = "after.sh";
    run.cmdGetFile_Click();
    ASSERT_EQ(launcher.launches.size(), 2u);

    // The same dump file, spelt with a doubled separator.
    backup.Settings.FilePath = "/backup/";
    run.cmdGetFile_Click();
    ASSERT_EQ(launcher.launches.size(), 3u) << "after the refused export no batch file may start";
    EXPECT_EQ(launcher.launches[2].exclusiveFile, "/backup//Exp80_system.dmp");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text.rfind("ｴﾗｰ番号  16\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n", 0), 0u)
        << box.shown[0].text;
    EXPECT_NE(box.shown[0].text.find("/backup/Exp80_system.dmp"), std::string::npos);

    // Another user's dump is a different file and may run beside it.
    backup.Settings.Connect[0] = "scott";
    run.cmdGetFile_Click();
    EXPECT_EQ(launcher.launches.size(), 5u);

    // Once the first export has ended, its file may be written again.
    launcher.finish(1000);
    backup.Settings.Connect[0] = "system";
    run.cmdGetFile_Click();
    EXPECT_EQ(launcher.launches.size(), 7u);
    EXPECT_EQ(box.shown.size(), 1u);
    // Batch launches may take the whole line as a file name and hold no dump, while the export
    // launch never does.
    for (std::size_t batch : {1u, 4u, 6u}) {
        EXPECT_TRUE(launcher.launches[batch].wholeLineMayNameAFile);
        EXPECT_TRUE(launcher.launches[batch].exclusiveFile.empty()) << "a batch file holds no dump";
    }
    EXPECT_FALSE(launcher.launches[0].wholeLineMayNameAFile) << "an export line is never a file name";
}

// Only the export gets the parameter file, and while the password is hidden no journal event
// mentions it.
TEST_F(RunButton, ThePasswordGoesToTheExportAloneInItsParameterFile) {
    backup.AutoRun = 1;
    backup.Settings.BatFilePath = "after.sh";
    run.cmdGetFile_Click();
    ASSERT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(launcher.launches[0].commandLine, kExport80);
    EXPECT_EQ(launcher.launches[0].parameterFile, "USERID=system/bristle@ExampleDb\n");
    EXPECT_EQ(launcher.launches[1].parameterFile, "");
    for (const JournalEntry& entry : journal.entries)
        EXPECT_EQ(entry.event.find("password"), std::string::npos) << entry.event;
}

TEST_F(RunButton, APasswordLeftOnTheCommandLineIsJournaledOnceItWasThere) {
    backup.AutoRun = 1;
    // The '#' keeps the password on the line. The warning follows "export started", shares its
    // pid, names the program's full path and gives a reason prefix, and no journal line may
    // contain the password itself.
    backup.Settings.Connect[1] = "pa#ss";
    backup.Settings.BatFilePath = "after.sh";
    run.cmdGetFile_Click();
    ASSERT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(launcher.launches[0].commandLine,
              "EXP80 system/pa#ss@ExampleDb GRANTS=Y  FILE=/backup/Exp80_system.dmp LOG=Exp80_system.log");
    EXPECT_EQ(launcher.launches[0].parameterFile, "");
    EXPECT_TRUE(box.shown.empty()) << "the journal says it, no box";
    std::vector<std::string> events;
    for (const JournalEntry& entry : journal.entries)
        events.push_back(entry.event);
    EXPECT_EQ(events, (std::vector<std::string>{"export started", "export password visible to other users",
                                                "batch file started"}));
    const JournalEntry& visible = journal.entries[1];
    EXPECT_EQ(visible.priority, JournalPriority::Warning);
    EXPECT_EQ(visible.field("pid"), journal.entries[0].field("pid"));
    EXPECT_EQ(visible.field("program"), "/opt/oracle/bin/EXP80");
    EXPECT_EQ(visible.field("reason").rfind("the password holds", 0), 0u) << visible.field("reason");
    for (const std::string& line : journal.lines())
        EXPECT_EQ(line.find("pa#ss"), std::string::npos) << line;

    // An export that never started showed its arguments to nobody.
    launcher.finishAll();
    journal.entries.clear();
    // Once the launch fails, only "export failed" is journaled, with no warning about a visible
    // password.
    launcher.failAt(1, NotFoundError());
    run.cmdGetFile_Click();
    ASSERT_FALSE(journal.entries.empty());
    for (const JournalEntry& entry : journal.entries)
        EXPECT_EQ(entry.event, "export failed");
}

// A CR, LF or NUL in the password, user, database or folder reaches the export line and gives the
// export report, while the same characters in the batch path give the batch report. The ""s
// literals keep their embedded NUL, which a plain char literal would cut off.
TEST_F(RunButton, LineBreakOrNulInASettingStartsNothing) {
    using namespace std::string_literals;
    const std::string exportLine = "ｴﾗｰ番号  22\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                                   "エクスポートのコマンドラインに改行またはNUL文字が含まれているため、起動しませんでした。"
                                   "設定ファイルの値を確認してください。";
    const std::string batchPath = "ｴﾗｰ番号  22\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                                  "バッチファイルのパスに改行またはNUL文字が含まれているため、起動しませんでした。"
                                  "設定ファイルの値を確認してください。";
    struct Case {
        std::string SettingsRecord::*field;
        int connect; // the Connect entry to change when `field` is null
        std::string value;
        const std::string& report;
    };
    const Case cases[] = {
        {nullptr, 1, "ti\0ger"s, exportLine},
        {nullptr, 0, "scott\r", exportLine},
        {&SettingsRecord::DatabaseName, -1, "orcl\nEXP80 other", exportLine},
        {&SettingsRecord::FilePath, -1, "/backup\n", exportLine},
        {&SettingsRecord::BatFilePath, -1, "/opt/after.sh\nrm -rf /", batchPath},
        {&SettingsRecord::BatFilePath, -1, "/opt/after.sh\0"s, batchPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Each case builds its own fixture, so no earlier launch is left holding a dump.
        ConfiguredBackup fresh;
        fresh.backup.AutoRun = 1;
        fresh.backup.Settings.BatFilePath = "/opt/after.sh";
        (c.field ? fresh.backup.Settings.*(c.field) : fresh.backup.Settings.Connect[c.connect]) = c.value;
        FakeLauncher freshLauncher;
        FakeJournal freshJournal;
        ExportStarter freshStarter{freshLauncher, freshJournal};
        ExportRun freshRun{fresh.backup, fresh.box, freshStarter};

        // A refused click returns false, launches nothing and shows only its report, with no
        // question because AutoRun is set.
        EXPECT_FALSE(freshRun.cmdGetFile_Click());
        EXPECT_TRUE(freshLauncher.launches.empty()) << "neither the export nor the batch file may start";
        EXPECT_EQ(fresh.box.texts(), std::vector<std::string>{c.report});
    }
}

} // namespace
} // namespace tarnwick
