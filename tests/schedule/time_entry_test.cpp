/*
 * Tests the parsing and formatting behind the hour and minute fields. LeadingNumber reads the
 * longest number at the start of a text, taking inner blanks, &H and &O prefixes and e or d
 * exponents, and it refuses only overflow. NormalizedTimeText uses it to tidy a field: the value
 * is rounded half away from zero and written with at least two digits by TwoDigitText, and text
 * that overflows is left as it is. StrictInt16 accepts a whole field only when it rounds into the
 * 16-bit range, and StepUp and StepDown build on these to wrap at the ends of the day. The last
 * test checks that none of this follows the process's numeric locale.
 */
#include <gtest/gtest.h>

#include "schedule/time_entry.h"

#include <cfloat>
#include <clocale>
#include <optional>
#include <string>

namespace tarnwick {
namespace {

// One field text and the text expected after it is tidied.
struct TextCase {
    const char* text;
    const char* expected;
};

// What a field holds after it loses the focus.
TEST(NormalizedTimeText, TidiesEveryKindOfEntry) {
    // "1.5" gives "02" and "-0.4" gives "00", since halves round away from zero and a zero loses
    // its sign; tab and newline between digits are skipped, but "1\r2" stops at the carriage
    // return; "1e400" overflows and is kept unchanged.
    const TextCase cases[] = {
        {"", "00"},
        {"7", "07"},
        {"5", "05"},
        {"25", "25"},
        {"75", "75"},
        {"123", "123"},
        {"12abc", "12"},
        {"12:30", "12"},
        {"abc", "00"},
        {"1.5", "02"},
        {"7.5", "08"},
        {"9.99", "10"},
        {".5", "01"},
        {"1.2.3", "01"},
        {"-5", "-05"},
        {"-2.5", "-03"},
        {"-0.5", "-01"},
        {"-0.4", "00"},
        {"-0", "00"},
        {"+3", "03"},
        {"-", "00"},
        {".", "00"},
        {"--5", "00"},
        {"+-5", "00"},
        {"1 2", "12"},
        {" 0 9 ", "09"},
        {" - 5", "-05"},
        {"\t1\n2\r", "12"},
        {"1\r2", "01"},
        {"\r5", "00"},
        {"&H1F", "31"},
        {"&h1f", "31"},
        {"& H 1F", "31"},
        {"&HFFFF", "65535"},
        {"&H", "00"},
        {"&Hxyz", "00"},
        {"-&H1F", "00"},
        {"&O17", "15"},
        {"&o178", "15"},
        {"&O9", "00"},
        {"&17", "00"},
        {"1e1", "10"},
        {"2.5e0", "03"},
        {"1D1", "10"},
        {"1d-1", "00"},
        {"15E-1", "02"},
        {"1e", "01"},
        {"1e+", "01"},
        {"2.5E", "03"},
        {"1e20", "100000000000000000000"},
        {"1e-400", "00"},
        {"0.49999999999999994", "00"},
        {"1e400", "1e400"},
        {"-1e400x", "-1e400x"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(NormalizedTimeText(c.text), c.expected) << "text: \"" << c.text << "\"";
}

// Underflow yields 0 instead of failing; only a value past the largest double yields nullopt, and
// "0.001e309" shows that the value decides, not the written exponent.
TEST(LeadingNumber, ReadsExactValuesAndRefusesOnlyOverflow) {
    const std::string manyF(257, 'F'); // 16^257 is past the largest double
    const std::string manyZeros(400, '0'); // the exponent alone would mislead
    const struct {
        std::string text;
        std::optional<double> expected;
    } cases[] = {
        {"0.1", 0.1},
        {".5", 0.5},
        {"1.2.3", 1.2},
        {"1 . 5 e 1", 15.0},
        {"1e", 1.0},
        {"1d2", 100.0},
        {"-", 0.0},
        {"&H", 0.0},
        {"&H1F.8", 31.0},
        {"&O777", 511.0},
        {"&O1000000000000000000000", 9223372036854775808.0},
        {"0e99999", 0.0},
        {"100e306", 1e308},
        {"0.001e309", 1e306},
        {"1000e306", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {"&H" + manyF, std::nullopt},
        {"1" + manyZeros + "e-1", std::nullopt},
        {"0." + manyZeros + "1e5", 0.0},
        {"0.01e-322", 0.0},
        {"1e-400", 0.0},
        {"1e-99999999999999999999", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.expected) << "text: \"" << c.text << "\"";
}

// No exponent is ever written, negative zero becomes "0", and enough digits are kept for
// LeadingNumber to read back the same double, down to 5e-324 and up to DBL_MAX.
TEST(PlainNumberText, IsPlainAndReadsBackToTheSameValue) {
    EXPECT_EQ(PlainNumberText(7.0), "7");
    EXPECT_EQ(PlainNumberText(1.5), "1.5");
    EXPECT_EQ(PlainNumberText(-5.0), "-5");
    EXPECT_EQ(PlainNumberText(-0.0), "0");
    EXPECT_EQ(PlainNumberText(0.1 + 0.2), "0.30000000000000004");

    const double awkward[] = {1e20, -1e-7, 5e-324, DBL_MAX, -DBL_MAX, 123456789012345678.0, 0.1};
    for (double value : awkward)
        EXPECT_EQ(LeadingNumber(PlainNumberText(value)), value) << PlainNumberText(value);
}

// Halves go away from zero, and the result grows past two digits when needed, so 99.5 gives "100";
// 0.49999999999999994 must give "00", which adding 0.5 and taking the floor would not, since that
// sum rounds to 1.0.
TEST(TwoDigitText, RoundsHalvesAwayFromZeroAndWritesEveryDigit) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {2.5, "03"}, {-2.5, "-03"}, {0.0, "00"}, {-0.4, "00"}, {0.49999999999999994, "00"},
        {99.5, "100"}, {-123.4, "-123"}, {1e20, "100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwoDigitText(c.value), c.expected) << c.value;

    // DBL_MAX has 309 digits before the point, all of them written.
    const std::string largest = TwoDigitText(DBL_MAX);
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
}

// The whole field must be one number, with blanks only outside it and no tab; halves round to
// even, so 2.5 gives 2 and 3.5 gives 4; the range is checked after rounding, so 32767.5 becomes
// 32768 and is refused, and &H8000 is refused instead of wrapping.
TEST(StrictInt16, TakesOnlyAWholeNumberInRange) {
    const struct {
        const char* text;
        std::optional<std::int16_t> expected;
    } cases[] = {
        {" 12 ", 12},
        {"+7", 7},
        {"5.", 5},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {".5", 0},
        {"1.5", 2},
        {"1e2", 100},
        {"1D2", 100},
        {"&H7FFF", 32767},
        {"&o17", 15},
        {"32767", 32767},
        {"-32768", -32768},
        {"32767.4", 32767},
        {"-32768.5", -32768},
        {"32767.5", std::nullopt},
        {"-32769", std::nullopt},
        {"&H8000", std::nullopt},
        {"99999", std::nullopt},
        {"1e400", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"- 5", std::nullopt},
        {"\t12", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"e1", std::nullopt},
        {"&H", std::nullopt},
        {"-&H1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrictInt16(c.text), c.expected) << "text: \"" << c.text << "\"";
}

// The last value of the hour field and of the minute field.
constexpr int kHour = 23;
constexpr int kMinute = 59;

// Stepping past last gives "00" and stepping below 00 gives last, while values already out of
// range just step; halves round to even first, so "2.5" steps from 2 to "03"; text that is no
// number counts as zero; values past the 16-bit range, and steps that would leave it, only get
// tidied.
TEST(SpinButtons, StepAndWrapOnlyAtTheEndsOfTheDay) {
    enum class Step { Up, Down };
    const struct {
        const char* text;
        int last;
        Step step;
        const char* expected;
    } cases[] = {
        {"9", kHour, Step::Up, "10"},
        {"22", kHour, Step::Up, "23"},
        {"23", kHour, Step::Up, "00"},
        {"00", kHour, Step::Down, "23"},
        {"59", kMinute, Step::Up, "00"},
        {"00", kMinute, Step::Down, "59"},
        {"23", kMinute, Step::Up, "24"},
        {"59", kHour, Step::Up, "60"},
        {"&H17", kHour, Step::Up, "00"},
        {"30", kHour, Step::Up, "31"},
        {"30", kHour, Step::Down, "29"},
        {"24", kHour, Step::Up, "25"},
        {"24", kHour, Step::Down, "23"},
        {"-1", kHour, Step::Down, "-02"},
        {"-1", kHour, Step::Up, "00"},
        {"-0.4", kMinute, Step::Down, "59"},
        {" 7 ", kHour, Step::Up, "08"},
        {"2.5", kHour, Step::Up, "03"},
        {"7.5", kHour, Step::Down, "07"},
        {"abc", kHour, Step::Up, "01"},
        {"abc", kMinute, Step::Down, "59"},
        {"", kHour, Step::Down, "23"},
        {"12abc", kMinute, Step::Up, "13"},
        {"1 2", kMinute, Step::Down, "11"},
        {"32767", kHour, Step::Up, "32767"},
        {"32767", kHour, Step::Down, "32766"},
        {"-32768", kHour, Step::Down, "-32768"},
        {"-32768", kHour, Step::Up, "-32767"},
        {"99999", kHour, Step::Up, "99999"},
        {"99999x", kMinute, Step::Down, "99999"},
        {"1e400", kHour, Step::Up, "1e400"},
    };
    for (const auto& c : cases) {
        std::string result = c.step == Step::Up ? StepUp(c.text, c.last) : StepDown(c.text, c.last);
        EXPECT_EQ(result, c.expected) << "text: \"" << c.text << "\" last " << c.last
                                      << (c.step == Step::Up ? " up" : " down");
    }
}

// 24 steps up through the hours and 60 steps down through the minutes each come back to "00".
TEST(SpinButtons, AFullCircleEitherWayComesBackToTheStart) {
    std::string text = "00";
    for (int i = 0; i < 24; ++i)
        text = StepUp(text, kHour);
    EXPECT_EQ(text, "00");
    for (int i = 0; i < 60; ++i)
        text = StepDown(text, kMinute);
    EXPECT_EQ(text, "00");
}

// Restores the numeric locale however the test ends.
class NumericLocale {
public:
    // Querying with nullptr returns the current name, copied at once because the next setlocale
    // call may overwrite the buffer it points to.
    NumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
    ~NumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;

    // Tries the names in turn until one is installed and uses a comma; a failed setlocale leaves
    // the locale unchanged, and false means none was found.
    bool UseOneWithDecimalComma() {
        const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                               "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"};
        for (const char* name : names) {
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',')
                return true;
        }
        return false;
    }

private:
    std::string saved_;
};

// Under a comma locale the point still marks the fraction: "1,5" reads as 1, stopping at the
// comma, and StrictInt16 refuses "3,5" because the comma is not part of a number.
TEST(TimeEntry, IgnoresAProcessLocaleWithADecimalComma) {
    NumericLocale locale;
    if (!locale.UseOneWithDecimalComma())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(LeadingNumber("1,5"), 1.0);
    EXPECT_EQ(LeadingNumber("2.5e1"), 25.0);
    EXPECT_EQ(PlainNumberText(1.5), "1.5");
    EXPECT_EQ(NormalizedTimeText("7.5"), "08");
    EXPECT_EQ(StrictInt16("3.5"), 4);
    EXPECT_EQ(StrictInt16("3,5"), std::nullopt);
}

} // namespace
} // namespace tarnwick
