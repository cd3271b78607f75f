/*
 * Tests the timer tick of Scheduler and the text helpers around it. Each tick passes Timer1_Timer
 * the hour and minute field texts and a mode, and the scheduler reads the FakeClock for the time.
 * When the joined fields equal the clock's HHMM and RunLatch is clear, it starts the export
 * through ExportStarter and FakeLauncher, then the batch file if one is set, and writes journal
 * lines. RunLatch stops a second start within the same minute, and any tick at another minute
 * clears it. Errors become MessageBoxRequests in box, and ConfiguredBackup supplies both backup
 * and box.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/command_words.h"
#include "qt/locale_date_format.h"
#include "schedule/clock_text.h"
#include "schedule/scheduler.h"
#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/configured_backup.h"

namespace tarnwick {
namespace {

// Members are built in the order they are declared, so launcher, journal, clock and dates exist
// before starter and scheduler take references to them; reordering these lines would hand the
// scheduler unbuilt objects.
class SchedulerTest : public testing::Test, protected ConfiguredBackup {
protected:
    // Defaults to the week rotation, which most tests use; hour and minute are read at each call,
    // so a test can change them between ticks.
    void tick(ScheduleMode mode = ScheduleMode::Week) { scheduler.Timer1_Timer(hour, minute, mode); }

    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    FakeClock clock;
    FakeDateFormat dates;
    Scheduler scheduler{backup, box, starter, clock, dates};
    std::string hour = "02", minute = "30";
};

// The immediate mode shows the run button and stops time entry and the timer, and both scheduled
// modes do the opposite; bold marks the mode's own one of the three positions.
TEST(ScheduleModes, SetTheWindowForTheirMode) {
    EXPECT_TRUE(PropertiesOf(ScheduleMode::Now).runButtonVisible);
    EXPECT_FALSE(PropertiesOf(ScheduleMode::Now).timeEntryEnabled);
    EXPECT_FALSE(PropertiesOf(ScheduleMode::Now).timerEnabled);
    for (ScheduleMode mode : {ScheduleMode::EveryDay, ScheduleMode::Week}) {
        EXPECT_FALSE(PropertiesOf(mode).runButtonVisible);
        EXPECT_TRUE(PropertiesOf(mode).timeEntryEnabled);
        EXPECT_TRUE(PropertiesOf(mode).timerEnabled);
    }
    EXPECT_EQ(PropertiesOf(ScheduleMode::Now).bold, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(PropertiesOf(ScheduleMode::EveryDay).bold, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(PropertiesOf(ScheduleMode::Week).bold, (std::array<bool, 3>{false, false, true}));
}

// Seconds are dropped and each part is padded to two digits, so 09:30:00 gives "0930" and 00:00:59
// gives "0000".
TEST(HourMinute, IsTwoDigitsEachWithoutSeconds) {
    EXPECT_EQ(HourMinuteText(At(14, 5, 40)), "1405");
    EXPECT_EQ(HourMinuteText(At(9, 30, 0)), "0930");
    EXPECT_EQ(HourMinuteText(At(0, 0, 59)), "0000");
}

// Both ticks fall in 02:30, but only the first launches; the blanks around " after.sh " are
// trimmed; the 02:31 tick only clears the latch, so 02:30 on day 13 launches export and batch file
// again, making four.
TEST_F(SchedulerTest, TwoTicksInTheMinuteStartOneExportAndTheNextMinuteRearms) {
    backup.Settings.BatFilePath = " after.sh ";
    clock.set(2, 30, 5);
    tick(ScheduleMode::EveryDay);
    clock.set(2, 30, 35);
    tick(ScheduleMode::EveryDay);
    EXPECT_EQ(launcher.commandLines(),
              (std::vector<std::string>{
                  "EXP80 GRANTS=Y  FILE=/backup/Exp80_system.dmp LOG=Exp80_system.log",
                  "after.sh"}));
    EXPECT_EQ(launcher.launches[0].parameterFile, "USERID=system/bristle@ExampleDb\n");
    EXPECT_EQ(launcher.launches[1].parameterFile, "") << "the batch file never sees the password";
    EXPECT_EQ(backup.RunLatch, 1);
    EXPECT_TRUE(box.shown.empty()) << "a scheduled run asks nothing";

    clock.set(2, 31, 5);
    tick(ScheduleMode::EveryDay);
    EXPECT_EQ(backup.RunLatch, 0);
    EXPECT_EQ(launcher.launches.size(), 2u);

    // Ends the launched processes so the next day's export does not meet one still running.
    launcher.finishAll();
    clock.set(2, 30, 10, 13);
    tick(ScheduleMode::EveryDay);
    EXPECT_EQ(launcher.launches.size(), 4u) << "the next day runs again";
}

// Each pair joins to text other than "0700", such as "700" or " 0700", so no launch happens and
// the tick clears the preset latch; "0" with "700" joins to "0700" and launches even though
// neither field is a valid time.
TEST_F(SchedulerTest, TimeFieldsAreComparedAsText) {
    clock.set(7, 0, 0);
    for (auto [h, m] : std::vector<std::pair<std::string, std::string>>{
             {"7", "00"}, {"07", "0"}, {" 07", "00"}, {"", ""}, {"31", "00"}}) {
        hour = h;
        minute = m;
        backup.RunLatch = 1;
        tick();
        EXPECT_EQ(backup.RunLatch, 0) << h << ":" << m;
    }
    hour = "0";
    minute = "700";
    tick();
    EXPECT_EQ(launcher.launches.size(), 1u) << "the joined text is what counts";
}

// The latch from the 02:30 run is still set, so entering that same minute again within it starts
// nothing.
TEST_F(SchedulerTest, SettingTheTimeToThisMinuteAfterItsRunStartsNothing) {
    clock.set(2, 30);
    tick();
    launcher.finishAll();
    hour = "02";
    minute = "30";
    clock.set(2, 30, 40);
    tick();
    EXPECT_EQ(launcher.launches.size(), 1u);
}

TEST_F(SchedulerTest, ImmediateModeStartsNothingAndLatchSurvivesTheStoppedTimer) {
    // The window stops the timer in the immediate mode, so no tick arrives; the
    // latch of an earlier run is still set when a scheduled mode comes back.
    clock.set(2, 30);
    tick();
    ASSERT_EQ(backup.RunLatch, 1);
    launcher.finishAll();
    // No tick cleared the latch between the two days, so the next day's 02:30 finds it set and
    // does not run.
    clock.set(2, 30, 0, 13);
    tick();
    EXPECT_EQ(launcher.launches.size(), 1u) << "that day's run is skipped";
}

// Days 12 to 19 each get a 02:30 tick that launches and a 02:31 tick that clears the latch; day 12
// gives Sat and day 13 gives Sun, so the eighth day repeats the first name.
TEST_F(SchedulerTest, WeekRotationGivesSevenNamesAndRepeatsAfterAWeek) {
    backup.Settings.OracleVer = "03. ORACLE8i for Windows";
    std::set<std::string> names;
    for (int day = 12; day < 12 + 8; ++day) {
        clock.set(2, 30, 0, day);
        tick();
        clock.set(2, 31, 0, day);
        tick();
        launcher.finishAll();
        names.insert(launcher.launches.back().commandLine);
    }
    EXPECT_EQ(launcher.launches.size(), 8u);
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(launcher.launches[0].commandLine,
              "EXP GRANTS=Y  FILE=/backup/Exp_system_Sat.dmp LOG=Exp_system_Sat.log");
    EXPECT_EQ(launcher.launches[1].commandLine,
              "EXP GRANTS=Y  FILE=/backup/Exp_system_Sun.dmp LOG=Exp_system_Sun.log");
    EXPECT_EQ(launcher.launches[7].commandLine, launcher.launches[0].commandLine);
}

// The trigger word follows the mode of the tick that launched; the 02:31 week tick only clears the
// latch, and pids count up from 1000 across export and batch file.
TEST_F(SchedulerTest, JournalNamesTheScheduleThatStartedTheExport) {
    backup.Settings.BatFilePath = "after.sh";
    clock.set(2, 30);
    tick(ScheduleMode::EveryDay);
    launcher.finishAll();
    clock.set(2, 31);
    tick(ScheduleMode::Week);
    clock.set(2, 30, 0, 13);
    tick(ScheduleMode::Week);
    EXPECT_EQ(journal.lines(),
              (std::vector<std::string>{
                  "export started: trigger=daily program=/opt/oracle/bin/EXP80 dump=/backup/Exp80_system.dmp pid=1000",
                  "batch file started: trigger=daily program=/opt/oracle/bin/after.sh dump=/backup/Exp80_system.dmp pid=1001",
                  "export started: trigger=week-rotation program=/opt/oracle/bin/EXP80 dump=/backup/Exp80_system_Sun.dmp "
                  "pid=1002",
                  "batch file started: trigger=week-rotation program=/opt/oracle/bin/after.sh "
                  "dump=/backup/Exp80_system_Sun.dmp pid=1003",
              }));
}

// The version is not 01, 02 or 03, so each matching tick shows error 22 from Timer1_Timer without
// launching; the latch stays 0, so the second tick in that minute reports again.
TEST_F(SchedulerTest, BadVersionReportsOncePerTickAndNeverLatches) {
    backup.Settings.OracleVer = "04. ORACLE9i";
    backup.Settings.BatFilePath = "after.sh";
    clock.set(2, 30, 1);
    tick();
    clock.set(2, 30, 31);
    tick();
    EXPECT_TRUE(launcher.launches.empty()) << "no export, so no batch file either";
    ASSERT_EQ(box.shown.size(), 2u);
    for (const MessageBoxRequest& report : box.shown) {
        EXPECT_EQ(report.text, "ｴﾗｰ番号  22\r\nｴﾗｰ場所 Timer1_Timer\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                               "Oracle のバージョン \"04. ORACLE9i\" は 01, 02, 03 のどれでもないため、"
                               "起動するエクスポートプログラムがありません");
        EXPECT_EQ(report.icon, Icon::Exclamation);
        EXPECT_EQ(report.title, "Tarnwick");
    }
    EXPECT_EQ(backup.RunLatch, 0);
}

// The first launch fails and leaves the latch clear, so the :31 tick tries again and succeeds;
// launches counts both attempts, and one box reports the failure.
TEST_F(SchedulerTest, FailedExportLaunchIsRetriedAtTheNextTick) {
    launcher.failAt(1, NotFoundError());
    clock.set(2, 30, 1);
    tick(ScheduleMode::EveryDay);
    EXPECT_EQ(backup.RunLatch, 0);
    clock.set(2, 30, 31);
    tick(ScheduleMode::EveryDay);
    EXPECT_EQ(backup.RunLatch, 1);
    EXPECT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(box.shown.size(), 1u);
}

// The export starts but the batch file, the second launch, fails: the error is shown, yet the
// latch is set because the export already ran.
TEST_F(SchedulerTest, FailedBatchFileAfterAStartedExportCountsTheMinuteAsDone) {
    backup.Settings.BatFilePath = "after.sh";
    launcher.failAt(2, NotFoundError());
    clock.set(2, 30, 1);
    tick();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("ｴﾗｰ場所 Timer1_Timer"), std::string::npos);
    EXPECT_EQ(backup.RunLatch, 1);
    clock.set(2, 30, 31);
    tick();
    EXPECT_EQ(launcher.launches.size(), 2u) << "no second export of the same files";
}

// A week in Vietnamese, whose weekdays are "Th 2" … "Th 7" and "CN": each day's
// export gets one FILE= argument of its own, the one its dump lock guards.
TEST(WeekRotationInTheUsersLocale, SevenDumpsEvenWhereWeekdayNamesHoldBlanks) {
    // This test builds its own objects with a real Vietnamese date format in place of
    // FakeDateFormat.
    ConfiguredBackup configured;
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    FakeClock clock;
    QtDateFormat dates{QLocale(QLocale::Vietnamese, QLocale::Vietnam)};
    Scheduler scheduler{configured.backup, configured.box, starter, clock, dates};
    std::set<std::string> dumps;
    for (int day = 12; day < 19; ++day) {
        clock.set(2, 30, 5, day);
        scheduler.Timer1_Timer("02", "30", ScheduleMode::Week);
        clock.set(2, 31, 5, day);
        scheduler.Timer1_Timer("02", "30", ScheduleMode::Week);
        launcher.finishAll();
        // One launch per day with no batch file set: day 12 makes the first, day 18 the seventh.
        ASSERT_EQ(launcher.launches.size(), std::size_t(day - 11));
        const LaunchRequest& request = launcher.launches.back();
        std::vector<std::string> words = SplitCommandWords(request.commandLine);
        // The line ends in the dump and the log, each one word.
        ASSERT_GE(words.size(), 3u) << request.commandLine;
        EXPECT_EQ(words[words.size() - 2], "FILE=" + request.exclusiveFile) << request.commandLine;
        // Strips "/backup/" and the four characters ".dmp", so "/backup/Exp80_system_CN.dmp" must
        // pair with "LOG=Exp80_system_CN.log".
        const std::string dump = request.exclusiveFile.substr(std::string("/backup/").size());
        EXPECT_EQ(words.back(), "LOG=" + dump.substr(0, dump.size() - 4) + ".log") << request.commandLine;
        dumps.insert(request.exclusiveFile);
    }
    EXPECT_EQ(dumps, (std::set<std::string>{"/backup/Exp80_system_Th2.dmp", "/backup/Exp80_system_Th3.dmp",
                                            "/backup/Exp80_system_Th4.dmp", "/backup/Exp80_system_Th5.dmp",
                                            "/backup/Exp80_system_Th6.dmp", "/backup/Exp80_system_Th7.dmp",
                                            "/backup/Exp80_system_CN.dmp"}));
}

// The clock is read twice, date first and time second, with two blanks between them.
TEST(ClockText, LongDateTwoBlanksAndTimeReadAfterTheDate) {
    FakeClock clock;
    FakeDateFormat dates;
    clock.set(9, 5, 7);
    EXPECT_EQ(ClockText(clock, dates), "2026-12-12  09:05:07");
    clock.set(21, 0, 0);
    EXPECT_EQ(ClockText(clock, dates), "2026-12-12  21:00:00");

    // Midnight between the two readings: old date, new time.
    clock.queue(At(23, 59, 59, 12));
    clock.queue(At(0, 0, 0, 13));
    EXPECT_EQ(ClockText(clock, dates), "2026-12-12  00:00:00");

    // The locale's separator, between all three parts.
    dates.separator = ".";
    clock.set(9, 5, 7);
    EXPECT_EQ(ClockText(clock, dates), "2026-12-12  09.05.07");
}

} // namespace
} // namespace tarnwick
