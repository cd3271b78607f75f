// Two weeks of the 30-second timer around a daylight-saving change. The clock
// is a real instant moved on by 30 seconds and read as wall time the way the
// program reads it, so the skipped and the repeated hour are the real ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "posix/system_clock.h"
#include "schedule/scheduler.h"
#include "support/configured_backup.h"
#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"

namespace tarnwick {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

class InstantClock : public Clock {
public:
    LocalDateTime now() override { return LocalDateTimeAt(instant); }
    std::time_t instant = 0;
};

year_month_day DateOf(const LocalDateTime& time) {
    return year{time.year} / month{static_cast<unsigned>(time.month)} / day{static_cast<unsigned>(time.day)};
}

// Computed from the calendar, not from the clock under test.
std::string WeekdayName(year_month_day date) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return names[std::chrono::weekday{sys_days{date}}.c_encoding()];
}

std::string Text(year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

struct ChangeDay {
    const char* name; // says what happens on the day of the change
    year_month_day change;
    int hoursThatDay;
    std::string hour, minute;
    int exportsThatDay;
};

// Europe/Berlin in 2026: 02:00 becomes 03:00 on 29 March, 03:00 becomes 02:00 on 25 October.
const ChangeDay kChangeDays[] = {
    {"SpringForward_0230_DoesNotExistAndIsNotMadeUp", year{2026} / 3 / 29, 23, "02", "30", 0},
    {"SpringForward_0300_RunsOnceRightAfterTheGap", year{2026} / 3 / 29, 23, "03", "00", 1},
    // The ticks of 02:31-02:59 re-arm the latch, so the repeated 02:30 starts a second
    // export of the same files an hour after the first.
    {"FallBack_0230_RunsTwiceOnceInEachRepeatedHour", year{2026} / 10 / 25, 25, "02", "30", 2},
    {"FallBack_0300_RunsOnceAfterTheRepeatedHour", year{2026} / 10 / 25, 25, "03", "00", 1},
};

struct Case {
    ChangeDay day;
    ScheduleMode mode;

    std::string name() const { return day.name + std::string(mode == ScheduleMode::Week ? "_WeekRotation" : "_Daily"); }
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name(); }

std::vector<Case> BothScheduledModes() {
    std::vector<Case> cases;
    for (const ChangeDay& day : kChangeDays)
        for (ScheduleMode mode : {ScheduleMode::EveryDay, ScheduleMode::Week})
            cases.push_back({day, mode});
    return cases;
}

struct Export {
    year_month_day date;
    std::string hourMinute;
    std::string commandLine;
};

class FourteenDays : public testing::TestWithParam<Case>, protected ConfiguredBackup {
protected:
    TimeZone zone{"Europe/Berlin"};
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    InstantClock clock;
    FakeDateFormat dates;
    Scheduler scheduler{backup, box, starter, clock, dates};
};

TEST_P(FourteenDays, OneExportEachDayAtTheSetMinute) {
    const ChangeDay& row = GetParam().day;
    const ScheduleMode mode = GetParam().mode;
    const year_month_day first = sys_days{row.change} - days{7};
    const year_month_day end = sys_days{row.change} + days{7};

    // The timer's phase is arbitrary: it ticks at :07 and :37 of every minute.
    std::tm start{};
    start.tm_year = static_cast<int>(first.year()) - 1900;
    start.tm_mon = static_cast<int>(static_cast<unsigned>(first.month())) - 1;
    start.tm_mday = static_cast<int>(static_cast<unsigned>(first.day()));
    start.tm_sec = 7;
    start.tm_isdst = -1;
    clock.instant = std::mktime(&start);
    ASSERT_NE(clock.instant, std::time_t(-1));

    std::map<sys_days, int> ticksPerDay;
    std::vector<Export> exports;
    std::time_t lastExport = 0;
    for (;;) {
        LocalDateTime now = clock.now();
        if (sys_days{DateOf(now)} >= sys_days{end})
            break;
        ++ticksPerDay[sys_days{DateOf(now)}];

        // Each export takes ten minutes, so none is still writing at the next start.
        if (clock.instant - lastExport >= 600)
            launcher.finishAll();
        size_t before = launcher.launches.size();
        scheduler.Timer1_Timer(row.hour, row.minute, mode);
        if (launcher.launches.size() != before) {
            ASSERT_EQ(launcher.launches.size(), before + 1);
            exports.push_back({DateOf(now), HourMinuteText(now), launcher.launches.back().commandLine});
            lastExport = clock.instant;
        }
        clock.instant += 30;
    }

    ASSERT_EQ(ticksPerDay.size(), 14u);
    ASSERT_EQ(ticksPerDay[sys_days{row.change}], row.hoursThatDay * 120)
        << "the time zone has no daylight-saving change that day (is tzdata installed?)";
    EXPECT_TRUE(box.shown.empty());

    std::map<sys_days, int> exportsPerDay;
    for (const Export& done : exports) {
        ++exportsPerDay[sys_days{done.date}];
        EXPECT_EQ(done.hourMinute, row.hour + row.minute);
        std::string stamp = mode == ScheduleMode::Week ? "_" + WeekdayName(done.date) : "";
        EXPECT_EQ(done.commandLine, "EXP80 GRANTS=Y  FILE=/backup/Exp80_system" + stamp +
                                        ".dmp LOG=Exp80_system" + stamp + ".log");
    }
    for (sys_days date = sys_days{first}; date < sys_days{end}; date += days{1}) {
        int expected = date == sys_days{row.change} ? row.exportsThatDay : 1;
        EXPECT_EQ(exportsPerDay[date], expected) << "on " << Text(date);
    }
}

INSTANTIATE_TEST_SUITE_P(DaylightSaving, FourteenDays, testing::ValuesIn(BothScheduledModes()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name(); });

} // namespace
} // namespace tarnwick
