#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "qt/locale_date_format.h"
#include "schedule/clock_text.h"
#include "support/fake_clock.h"

namespace tarnwick {
namespace {

TEST(QtDateFormat, CLocale) {
    QtDateFormat dates(QLocale::c());
    EXPECT_EQ(dates.abbreviatedWeekday(At(0, 0, 0, 12)), "Sat");
    EXPECT_EQ(dates.abbreviatedWeekday(At(0, 0, 0, 13)), "Sun");
    EXPECT_EQ(dates.abbreviatedWeekday(At(0, 0, 0, 18)), "Fri");
    EXPECT_EQ(dates.longDate(At(0, 0, 0, 12)), "Saturday, 12 December 2026");
}

TEST(QtDateFormat, Japanese) {
    QtDateFormat dates(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(dates.abbreviatedWeekday(At(0, 0, 0, 12)), "土");
    EXPECT_EQ(dates.abbreviatedWeekday(At(0, 0, 0, 13)), "日");
    FakeClock clock;
    clock.set(9, 5, 7);
    EXPECT_EQ(ClockText(clock, dates), "2026年12月12日土曜日  09:05:07");
}

TEST(QtDateFormat, SevenDistinctStampsInEitherLocale) {
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Japanese, QLocale::Japan)}) {
        QtDateFormat dates(locale);
        std::set<std::string> stamps;
        for (int day = 12; day < 19; ++day)
            stamps.insert(dates.abbreviatedWeekday(At(0, 0, 0, day)));
        EXPECT_EQ(stamps.size(), 7u) << locale.name().toStdString();
    }
}

TEST(QtDateFormat, TimeSeparatorOfTheLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"C", ":"},     {"ja_JP", ":"}, {"en_US", ":"}, {"de_DE", ":"}, {"ko_KR", ":"},
        {"fi_FI", "."}, {"da_DK", "."},
        // "HH 'h' mm": a word between hour and minute, so the usual sign stands in.
        {"fr_CA", ":"},
    };
    for (const auto& [name, separator] : cases) {
        QtDateFormat dates{QLocale(QString::fromLatin1(name))};
        EXPECT_EQ(dates.timeSeparator(), separator) << name;
    }
    FakeClock clock;
    clock.set(21, 0, 0);
    QtDateFormat finnish{QLocale(QLocale::Finnish, QLocale::Finland)};
    std::string text = ClockText(clock, finnish);
    EXPECT_EQ(text.substr(text.size() - 10), "  21.00.00");
}

TEST(QtDateFormat, FollowsTheUsersLocale) {
    // Run once in C.UTF-8 and once more in ja_JP.UTF-8 (see tests/CMakeLists.txt).
    std::string lang = std::getenv("LANG") ? std::getenv("LANG") : "";
    bool japanese = lang.rfind("ja_JP", 0) == 0;
    QtDateFormat dates;
    EXPECT_EQ(dates.abbreviatedWeekday(At(0, 0, 0, 12)), japanese ? "土" : "Sat") << lang;
    EXPECT_EQ(dates.longDate(At(0, 0, 0, 12)), japanese ? "2026年12月12日土曜日" : "Saturday, 12 December 2026");
}

} // namespace
} // namespace tarnwick
