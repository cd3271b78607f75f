/*
 * Checks QtDateFormat in fixed locales and in every locale Qt lists: abbreviated weekday stamps,
 * long dates, the time separator, and the clock text that ClockText builds from a FakeClock and a
 * QtDateFormat. Each case constructs a QtDateFormat for one locale and compares what it returns
 * for the values 12 through 18 given to At. The expectations pair those values with Saturday
 * through Friday. The last test reads LANG, so what it expects depends on the environment the
 * suite runs in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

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
    // The expected text puts two blanks between the long date and the time. The hour, minute and
    // second set on the clock come out zero-padded to two digits.
    EXPECT_EQ(ClockText(clock, dates), "2026年12月12日土曜日  09:05:07");
}

TEST(QtDateFormat, SevenDistinctStampsInEitherLocale) {
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Japanese, QLocale::Japan)}) {
        QtDateFormat dates(locale);
        // A set keeps one copy of equal strings, so a size of seven below means no two weekdays
        // share a stamp.
        std::set<std::string> stamps;
        for (int day = 12; day < 19; ++day)
            stamps.insert(dates.abbreviatedWeekday(At(0, 0, 0, day)));
        // Streaming the locale name makes a failure say which of the two locales produced fewer
        // than seven stamps.
        EXPECT_EQ(stamps.size(), 7u) << locale.name().toStdString();
    }
}

// Converts from UTF-8 to QString so that QChar::isSpace judges whole characters. This catches
// blanks outside ASCII whose encoding spans several bytes, which a byte-wise test would miss.
bool hasWhiteSpace(const std::string& text) {
    const QString wide = QString::fromStdString(text);
    return std::any_of(wide.begin(), wide.end(), [](QChar c) { return c.isSpace(); });
}

// Every locale Qt knows: each weekday stamp is one word (the command line is split
// at blanks) and the seven stay seven generations. Among Qt's locales none loses a
// distinction by dropping its blanks.
TEST(QtDateFormat, WeekdayStampsAreOneWordAndSevenInEveryLocale) {
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Guards against a short or empty locale list, which would let the loop below pass without
    // checking anything.
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        QtDateFormat dates(locale);
        std::set<std::string> stamps;
        for (int day = 12; day < 19; ++day) {
            std::string stamp = dates.abbreviatedWeekday(At(0, 0, 0, day));
            // An empty stamp would leave nothing to mark that day when the command line is split
            // into words.
            EXPECT_FALSE(stamp.empty());
            EXPECT_FALSE(hasWhiteSpace(stamp)) << "\"" << stamp << "\"";
            stamps.insert(stamp);
        }
        EXPECT_EQ(stamps.size(), 7u);
    }
}

TEST(QtDateFormat, WeekdayStampsWithBlanksLoseThem) {
    // Each expected week lists the stamps in the order the loop below yields them, so comparing
    // whole vectors checks spelling and order at once.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        // Saturday to Friday.
        {"vi_VN", {"Th7", "CN", "Th2", "Th3", "Th4", "Th5", "Th6"}},
        {"he_IL", {"שבת", "יוםא׳", "יוםב׳", "יוםג׳", "יוםד׳", "יוםה׳", "יוםו׳"}},
        {"mgo_CM", {"Aneg7", "Aneg1", "Aneg2", "Aneg3", "Aneg4", "Aneg5", "Aneg6"}},
        {"en_US", {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"}},
        {"ja_JP", {"土", "日", "月", "火", "水", "木", "金"}},
    };
    for (const auto& [name, week] : cases) {
        QtDateFormat dates{QLocale(QString::fromLatin1(name))};
        std::vector<std::string> stamps;
        for (int day = 12; day < 19; ++day)
            stamps.push_back(dates.abbreviatedWeekday(At(0, 0, 0, day)));
        EXPECT_EQ(stamps, week) << name;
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
    // The last ten characters are the two separating blanks plus the eight-character time. The
    // check therefore sees the Finnish dots without depending on how the date before them is
    // spelled.
    EXPECT_EQ(text.substr(text.size() - 10), "  21.00.00");
}

TEST(QtDateFormat, FollowsTheUsersLocale) {
    // Run once in C.UTF-8 and once more in ja_JP.UTF-8 (see tests/CMakeLists.txt).
    std::string lang = std::getenv("LANG") ? std::getenv("LANG") : "";
    // rfind from position 0 is a prefix test, true only when LANG starts with ja_JP. An unset LANG
    // becomes an empty string and takes the other branch.
    bool japanese = lang.rfind("ja_JP", 0) == 0;
    // Built without a locale, so both expectations rely on it taking the locale of the process
    // environment.
    QtDateFormat dates;
    EXPECT_EQ(dates.abbreviatedWeekday(At(0, 0, 0, 12)), japanese ? "土" : "Sat") << lang;
    EXPECT_EQ(dates.longDate(At(0, 0, 0, 12)), japanese ? "2026年12月12日土曜日" : "Saturday, 12 December 2026");
}

} // namespace
} // namespace tarnwick
