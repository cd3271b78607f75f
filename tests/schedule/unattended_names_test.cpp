// "--names daily|week": the unattended run writes exactly what the window's timer
// writes in that mode, on every weekday and for every release.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/export_run.h"
#include "schedule/scheduler.h"
#include "support/configured_backup.h"
#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"

namespace tarnwick {
namespace {

// One parameter combination: which release is configured, which schedule mode the timer runs in,
// and which December day the clock shows.
struct Case {
    std::string version;
    ScheduleMode mode;
    int day; // of December 2026; the 12th is a Saturday
};

// gtest uses this to print a parameter in failure output, for example "02. ORACLE8 for Windows
// week 15" instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.version << (c.mode == ScheduleMode::Week ? " week " : " daily ") << c.day;
}

class NamesOption : public testing::TestWithParam<Case>, protected ConfiguredBackup {
protected:
    NamesOption() {
        backup.Settings.OracleVer = GetParam().version;
        backup.Settings.Connect = {"scott", "tiger"};
        // The clock reads 02:30 on the case's day, the same hour and minute that timerCommand
        // passes to Timer1_Timer.
        clock.set(2, 30, 0, GetParam().day);
    }

    // What the timer starts at its backup minute.
    std::string timerCommand() {
        // A fresh launcher for each call, so at(0) is this call's own first launch; at() throws
        // when nothing was launched, which fails the test.
        FakeLauncher launcher;
        ExportStarter starter{launcher, journal};
        Scheduler scheduler{backup, box, starter, clock, dates};
        scheduler.Timer1_Timer("02", "30", GetParam().mode);
        return launcher.commandLines().at(0);
    }
    // What "/A" starts, with or without "--names".
    std::string unattendedCommand(std::optional<ScheduleMode> names) {
        FakeLauncher launcher;
        ExportStarter starter{launcher, journal};
        // Left empty without names, so ExportRun receives no UnattendedNames and falls back to the
        // Run button's names.
        std::optional<UnattendedNames> chosen;
        if (names)
            chosen.emplace(UnattendedNames{*names, clock, dates});
        ExportRun run{backup, box, starter, chosen};
        // AutoRun is set only around the click so that the click runs as the unattended "/A" run;
        // it is reset because one fixture's backup serves both unattendedCommand calls.
        backup.AutoRun = 1;
        EXPECT_TRUE(run.cmdGetFile_Click());
        backup.AutoRun = 0;
        return launcher.commandLines().at(0);
    }

    FakeJournal journal;
    FakeClock clock;
    FakeDateFormat dates;
};

TEST_P(NamesOption, GivesTheUnattendedRunTheTimersNames) {
    const Case& c = GetParam();
    std::string timer = timerCommand();
    EXPECT_EQ(unattendedCommand(c.mode), timer);
    // Without --names the Run button's names, which are the daily ones.
    std::string plain = unattendedCommand(std::nullopt);
    // In daily mode the plain run must match the timer; in week mode the timer's line must name
    // the weekday, e.g. day 15 gives "_Tue.dmp".
    if (c.mode == ScheduleMode::EveryDay)
        EXPECT_EQ(plain, timer);
    else
        EXPECT_NE(timer.find("_" + dates.abbreviatedWeekday(clock.now()) + ".dmp"), std::string::npos) << timer;
}

// 3 releases × 2 modes × days 13 to 19 (Sunday through Saturday) give 42 cases.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const char* version : {"01. ORACLE7.3 for Windows", "02. ORACLE8 for Windows", "03. ORACLE8i for Windows"})
        for (ScheduleMode mode : {ScheduleMode::EveryDay, ScheduleMode::Week})
            for (int day = 13; day <= 19; ++day)
                cases.push_back({version, mode, day});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(VersionsModesWeekdays, NamesOption, testing::ValuesIn(allCases()));

TEST(NamesOptionOnTheButton, TheRunButtonKeepsItsOwnNames) {
    ConfiguredBackup configured;
    FakeLauncher launcher;
    FakeJournal journal;
    FakeClock clock;
    FakeDateFormat dates;
    ExportStarter starter{launcher, journal};
    ExportRun run{configured.backup, configured.box, starter, UnattendedNames{ScheduleMode::Week, clock, dates}};
    configured.box.answer(Answer::Yes);
    EXPECT_TRUE(run.cmdGetFile_Click());
    // Asserted first, so launches[0] below is never read from an empty vector.
    ASSERT_EQ(launcher.launches.size(), 1u);
    // Even with week names given, a button click without AutoRun keeps a dump name with no weekday
    // in it.
    EXPECT_EQ(launcher.launches[0].exclusiveFile, "/backup/Exp80_system.dmp");
}

} // namespace
} // namespace tarnwick
