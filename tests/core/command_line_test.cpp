/*
 * Tables the ways ReadCommandLine reads the program's arguments. Each Case gives the arguments and
 * the expected action, wait flag, settings file, leftover text, problem and schedule names. The
 * options may stand anywhere and are taken off first. What is left, joined with single spaces,
 * must equal /A once spaces at its ends are trimmed for an unattended run; any other leftover
 * opens the window.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace tarnwick {
namespace {

using Action = CommandLine::Action;

// Every field after action defaults to false, empty or no value, so a row writes out fields only
// up to the last one that differs from these.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Action action;
    bool wait = false;
    std::string settingsFile = {};
    std::string rest = {};
    std::string problem = {};
    // Empty unless --names was given; daily gives ScheduleMode::EveryDay and week gives
    // ScheduleMode::Week.
    std::optional<ScheduleMode> names = {};
};

// Gives each row its name in failure messages instead of a byte dump of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ReadCommandLineTest : public ::testing::TestWithParam<Case> {};

// action and problem are compared for every row, so an accepted line must also come with an empty
// problem.
TEST_P(ReadCommandLineTest, TellsWhatToDo) {
    const Case& c = GetParam();
    CommandLine line = ReadCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.problem, c.problem);
    // Rows for refused lines fill the remaining fields with defaults, and these are not compared.
    if (c.action == Action::Refused)
        return;
    EXPECT_EQ(line.wait, c.wait);
    EXPECT_EQ(line.settingsFile, c.settingsFile);
    EXPECT_EQ(line.rest, c.rest);
    EXPECT_EQ(line.names, c.names);
}

// Worked example: {"--settings","prod.conf","/A","--wait"} loses both options and the file name,
// leaving "/A", which gives an unattended run with wait set. {"/A","--wait","now"} leaves "/A
// now", which is not the switch, so --wait has nothing to go with and the line is refused. --help
// beats a missing switch, but not an unknown option. A settings value counts as a file name even
// when it reads /A or starts with one dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLineTest,
    ::testing::Values(
        // The switch itself: trimmed, then exact.
        Case{"nothing", {}, Action::Window},
        Case{"the switch", {"/A"}, Action::Unattended, false, "", "/A"},
        Case{"the switch with blanks around it", {"  /A "}, Action::Unattended, false, "", "  /A "},
        Case{"lower case", {"/a"}, Action::Window, false, "", "/a"},
        Case{"a minus sign", {"-A"}, Action::Window, false, "", "-A"},
        Case{"a further argument", {"/A", "now"}, Action::Window, false, "", "/A now"},
        Case{"a blank argument after it", {"/A", ""}, Action::Unattended, false, "", "/A "},
        Case{"a tab is no blank", {"/A\t"}, Action::Window, false, "", "/A\t"},
        Case{"a single dash word is no option", {"-h"}, Action::Window, false, "", "-h"},
        // The options, wherever they stand.
        Case{"wait before", {"--wait", "/A"}, Action::Unattended, true, "", "/A"},
        Case{"wait after", {"/A", "--wait"}, Action::Unattended, true, "", "/A"},
        Case{"settings and wait around the switch", {"--settings", "prod.conf", "/A", "--wait"}, Action::Unattended,
             true, "prod.conf", "/A"},
        Case{"settings with an equals sign", {"--settings=/etc/x/prod.conf", "/A"}, Action::Unattended, false,
             "/etc/x/prod.conf", "/A"},
        Case{"settings for the window", {"--settings", "a b.conf"}, Action::Window, false, "a b.conf", ""},
        Case{"a settings file named like the switch", {"--settings", "/A"}, Action::Window, false, "/A", ""},
        Case{"a settings file starting with one dash", {"--settings", "-x.conf", "/A"}, Action::Unattended, false,
             "-x.conf", "/A"},
        Case{"options taken off leave the rest", {"/A", "--wait", "now"}, Action::Refused, false, "", "",
             "--wait works only together with /A"},
        Case{"help", {"--help"}, Action::Help},
        Case{"help beside the switch", {"/A", "--help"}, Action::Help, false, "", "/A"},
        Case{"help wins over a lone wait", {"--wait", "--help"}, Action::Help, true},
        Case{"version", {"--version"}, Action::Version},
        // Refused: nothing is started.
        Case{"an unknown option", {"--now", "/A"}, Action::Refused, false, "", "", "unknown option --now"},
        Case{"a misspelt option", {"--Wait", "/A"}, Action::Refused, false, "", "", "unknown option --Wait"},
        Case{"two dashes alone", {"--"}, Action::Refused, false, "", "", "unknown option --"},
        Case{"an unknown option beside help", {"--help", "--x"}, Action::Refused, false, "", "", "unknown option --x"},
        Case{"wait without the switch", {"--wait"}, Action::Refused, false, "", "",
             "--wait works only together with /A"},
        Case{"wait with a lower-case switch", {"--wait", "/a"}, Action::Refused, false, "", "",
             "--wait works only together with /A"},
        Case{"settings at the end", {"/A", "--settings"}, Action::Refused, false, "", "",
             "--settings needs the name of a settings file"},
        Case{"settings followed by an option", {"--settings", "--wait", "/A"}, Action::Refused, false, "", "",
             "--settings needs the name of a settings file"},
        Case{"settings with an empty name", {"--settings", "", "/A"}, Action::Refused, false, "", "",
             "--settings needs the name of a settings file"},
        Case{"settings with an empty equals", {"--settings=", "/A"}, Action::Refused, false, "", "",
             "--settings needs the name of a settings file"},
        Case{"settings twice", {"--settings", "a.conf", "--settings=b.conf", "/A"}, Action::Refused, false, "", "",
             "--settings is given more than once"},
        // The timer's file names for the unattended run.
        Case{"names week", {"--wait", "--names", "week", "/A"}, Action::Unattended, true, "", "/A", "",
             ScheduleMode::Week},
        Case{"names daily with an equals sign", {"/A", "--names=daily"}, Action::Unattended, false, "", "/A", "",
             ScheduleMode::EveryDay},
        Case{"names is not case-blind", {"--names", "Week", "/A"}, Action::Refused, false, "", "",
             "--names takes daily or week, not Week"},
        Case{"names of another mode", {"--names=now", "/A"}, Action::Refused, false, "", "",
             "--names takes daily or week, not now"},
        Case{"names at the end", {"/A", "--names"}, Action::Refused, false, "", "", "--names needs daily or week"},
        Case{"names followed by an option", {"--names", "--wait", "/A"}, Action::Refused, false, "", "",
             "--names needs daily or week"},
        Case{"names twice", {"--names", "week", "--names", "week", "/A"}, Action::Refused, false, "", "",
             "--names is given more than once"},
        Case{"names without the switch", {"--names", "week"}, Action::Refused, false, "", "",
             "--names works only together with /A"},
        // The value is taken off first: "/A" after it is still the switch.
        Case{"names before a further argument", {"--names", "week", "/A", "now"}, Action::Refused, false, "", "",
             "--names works only together with /A"}),
    CaseName());

// Each word is only searched for as a substring, so the test checks that the options, exit
// statuses, AfterBackup, NLS_LANG and Tarnwick.conf appear, not where or how; a miss names the
// word.
TEST(UsageText, NamesEveryOptionAndTheExitStatuses) {
    std::string usage = UsageText();
    for (const char* word : {"--wait", "--names daily", "--names week", "AfterBackup", "NLS_LANG", "--settings FILE", "--help", "--version", "/A", "Tarnwick.conf",
                             "Exit status: 0 success", "1 failure", "2 a command line"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

} // namespace
} // namespace tarnwick
