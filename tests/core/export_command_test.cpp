/*
 * Tests how export commands are built from a SettingsRecord. DailyExportCommand and
 * WeekExportCommand choose the program from the first two characters of OracleVer. They join the
 * connection word, file, log and owner arguments, and where it is possible they move the
 * connection word off the command line into a parameter file. Expected lines are compared after
 * withConnectionWordInPlace puts the word back, so one text covers both placements.
 * PasswordPlacement checks when the word must stay visible and that the journaled reason never
 * contains the password. The last tests cover the dump file path, an unknown release and the three
 * offered version entries.
 */
#include <gtest/gtest.h>

#include "core/export_command.h"

namespace tarnwick {
namespace {

// Defaults that each case overrides by position. Connect holds the user name first and the
// password second.
SettingsRecord settingsWith(std::string oracleVer, std::string user = "system", std::string password = "bristle",
                            std::string folder = "/backup", std::string database = "ExampleDb") {
    SettingsRecord s;
    s.Connect = {std::move(user), std::move(password)};
    s.DatabaseName = std::move(database);
    s.FilePath = std::move(folder);
    s.OracleVer = std::move(oracleVer);
    return s;
}

struct CommandCase {
    const char* name;
    SettingsRecord settings;
    std::string daily;
    std::string week; // with the stamp "Sat"
};

class ExportCommandLines : public testing::TestWithParam<CommandCase> {};

// The line as the export utility would see it with the connection word written on
// it instead of in the parameter file: the launcher puts the parameter file's
// name where the word was, the first argument.
std::string withConnectionWordInPlace(const ExportCommand& command) {
    // An empty parameter file means the word was already left on the command line.
    if (command.parameterFile.empty())
        return command.commandLine;
    const std::string prefix = "USERID=";
    // The parameter file must be exactly "USERID=" + word + "\n". For example,
    // "USERID=scott/tiger@orcl\n" yields "scott/tiger@orcl".
    EXPECT_EQ(command.parameterFile.rfind(prefix, 0), 0u) << command.parameterFile;
    EXPECT_EQ(command.parameterFile.back(), '\n');
    std::string word = command.parameterFile.substr(prefix.size(), command.parameterFile.size() - prefix.size() - 1);
    // The word is inserted after the first blank, just after the program name. For example, "EXP80
    // GRANTS=Y ..." becomes "EXP80 system/bristle@ExampleDb GRANTS=Y ...".
    std::size_t blank = command.commandLine.find(' ');
    return command.commandLine.substr(0, blank) + " " + word + command.commandLine.substr(blank);
}

TEST_P(ExportCommandLines, AreBuiltPieceByPiece) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(withConnectionWordInPlace(DailyExportCommand(c.settings)), c.daily);
    EXPECT_EQ(withConnectionWordInPlace(WeekExportCommand(c.settings, "Sat")), c.week);
}

// Code 03 runs EXP with Exp81_ daily names but Exp_ weekly names, 02 runs EXP80, and 01 runs
// EXP73, which adds OWNER but no GRANTS or LOG. Folder and name are joined with "/" even when the
// folder already ends in one, which gives "//". Values go in unquoted. Any OracleVer whose first
// two characters are not 01, 02 or 03 gives empty lines, including a leading blank, "3." and
// full-width digits.
INSTANTIATE_TEST_SUITE_P(
    Versions, ExportCommandLines,
    testing::Values(
        CommandCase{"Oracle8i", settingsWith("03. ORACLE8i for Windows"),
                    "EXP system/bristle@ExampleDb GRANTS=Y  FILE=/backup/Exp81_system.dmp LOG=Exp81_system.log",
                    "EXP system/bristle@ExampleDb GRANTS=Y  FILE=/backup/Exp_system_Sat.dmp LOG=Exp_system_Sat.log"},
        CommandCase{"Oracle8Default", settingsWith("02. ORACLE8 for Windows"),
                    "EXP80 system/bristle@ExampleDb GRANTS=Y  FILE=/backup/Exp80_system.dmp LOG=Exp80_system.log",
                    "EXP80 system/bristle@ExampleDb GRANTS=Y  FILE=/backup/Exp80_system_Sat.dmp "
                    "LOG=Exp80_system_Sat.log"},
        CommandCase{"Oracle73NamesTheOwner", settingsWith("01. ORACLE7.3 for Windows", "scott", "tiger"),
                    "EXP73 scott/tiger@ExampleDb FILE=/backup/Exp73_scott.dmp OWNER=scott",
                    "EXP73 scott/tiger@ExampleDb FILE=/backup/Exp73_scott_Sat.dmp OWNER=scott"},
        // Only the first two characters count.
        CommandCase{"CodeAloneAndTypedText", settingsWith("03"),
                    "EXP system/bristle@ExampleDb GRANTS=Y  FILE=/backup/Exp81_system.dmp LOG=Exp81_system.log",
                    "EXP system/bristle@ExampleDb GRANTS=Y  FILE=/backup/Exp_system_Sat.dmp LOG=Exp_system_Sat.log"},
        CommandCase{"TrailingSeparatorGivesTwo", settingsWith("02x", "u", "p", "/"),
                    "EXP80 u/p@ExampleDb GRANTS=Y  FILE=//Exp80_u.dmp LOG=Exp80_u.log",
                    "EXP80 u/p@ExampleDb GRANTS=Y  FILE=//Exp80_u_Sat.dmp LOG=Exp80_u_Sat.log"},
        CommandCase{"BlanksAndShellCharactersGoInUnquoted",
                    settingsWith("01", " a b ", "p w;$(rm -rf ~)|`x`&", "/my backups/", "db 1"),
                    "EXP73  a b /p w;$(rm -rf ~)|`x`&@db 1 FILE=/my backups//Exp73_ a b .dmp OWNER= a b ",
                    "EXP73  a b /p w;$(rm -rf ~)|`x`&@db 1 FILE=/my backups//Exp73_ a b _Sat.dmp OWNER= a b "},
        CommandCase{"EmptyValues", settingsWith("03", "", "", ""),
                    "EXP /@ExampleDb GRANTS=Y  FILE=/Exp81_.dmp LOG=Exp81_.log",
                    "EXP /@ExampleDb GRANTS=Y  FILE=/Exp__Sat.dmp LOG=Exp__Sat.log"},
        CommandCase{"Empty", settingsWith(""), "", ""},
        CommandCase{"OneCharacter", settingsWith("0"), "", ""},
        CommandCase{"ThreeWithoutZero", settingsWith("3. ORACLE8i"), "", ""},
        CommandCase{"BlankBeforeCode", settingsWith(" 03. ORACLE8i for Windows"), "", ""},
        CommandCase{"UnknownCode", settingsWith("04. ORACLE9i for Windows"), "", ""},
        CommandCase{"FullWidthDigits", settingsWith("０３. ORACLE8i"), "", ""}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

struct PasswordCase {
    const char* name;
    SettingsRecord settings;
    std::string parameterFile; // empty: the connection word stays on the command line
    std::string reason;        // the start of the journal's reason when it stays
};

class PasswordPlacement : public testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordPlacement, MovesIntoTheParameterFileUnlessItWouldReadDifferently) {
    const PasswordCase& c = GetParam();
    // Daily and weekly commands must place the word the same way.
    for (const ExportCommand& command : {DailyExportCommand(c.settings), WeekExportCommand(c.settings, "Sat")}) {
        EXPECT_EQ(command.parameterFile, c.parameterFile);
        // rfind(reason, 0) == 0 is a prefix test that an empty reason always passes, so the next
        // check also requires the two to be empty together.
        EXPECT_EQ(command.passwordVisibleBecause.rfind(c.reason, 0), 0u) << command.passwordVisibleBecause;
        EXPECT_EQ(command.passwordVisibleBecause.empty(), c.reason.empty());
        // The word appears on the command line exactly when there is no parameter file.
        EXPECT_EQ(command.commandLine.find(ConnectionWord(c.settings)) != std::string::npos, c.parameterFile.empty())
            << command.commandLine;
        // The journal may say which value it was, never which character: that would
        // be a clue to the password.
        if (!c.settings.Connect[1].empty()) {
            EXPECT_EQ(command.passwordVisibleBecause.find(c.settings.Connect[1]), std::string::npos);
        }
    }
}

// A release-02 record whose PasswordOnCommandLine key holds the given text exactly as written in
// the settings file.
SettingsRecord handWritten(std::string key) {
    SettingsRecord s = settingsWith("02");
    s.PasswordOnCommandLine = std::move(key);
    return s;
}

const char* const kPasswordReason = "the password holds";

// Shell punctuation, slash, at sign, colon, backslash and non-ASCII text are read alike by both
// places and so move to the file. A comment mark, quotes, equals sign, comma, parentheses, blank,
// tab or a control character keep the word on the line, and the reason names which value held it.
// Only "1" in PasswordOnCommandLine asks for the line; "yes" and "0" do not.
INSTANTIATE_TEST_SUITE_P(
    Settings, PasswordPlacement,
    testing::Values(
        PasswordCase{"Defaults", settingsWith("02"), "USERID=system/bristle@ExampleDb\n", ""},
        PasswordCase{"Oracle8i", settingsWith("03", "scott", "tiger", "/b", "orcl"), "USERID=scott/tiger@orcl\n", ""},
        PasswordCase{"Oracle73", settingsWith("01", "scott", "tiger"), "USERID=scott/tiger@ExampleDb\n", ""},
        PasswordCase{"EmptyPassword", settingsWith("02", "scott", ""), "USERID=scott/@ExampleDb\n", ""},
        PasswordCase{"AllEmpty", settingsWith("02", "", "", "/b", ""), "USERID=/@\n", ""},
        PasswordCase{"NonAscii", settingsWith("02", "利用者", "ﾊﾟｽﾜｰﾄﾞ€ü", "/b", "本番"),
                     "USERID=利用者/ﾊﾟｽﾜｰﾄﾞ€ü@本番\n", ""},
        // Characters a command line and a parameter file read alike.
        PasswordCase{"ShellAndPunctuation", settingsWith("02", "u", "p;$x|`&!/@.:\\*?", "/b", "h:1521/s.x"),
                     "USERID=u/p;$x|`&!/@.:\\*?@h:1521/s.x\n", ""},
        PasswordCase{"Comment", settingsWith("02", "u", "pa#ss"), "", kPasswordReason},
        PasswordCase{"DoubleQuote", settingsWith("02", "u", "pa\"ss"), "", kPasswordReason},
        PasswordCase{"SingleQuote", settingsWith("02", "u", "pa'ss"), "", kPasswordReason},
        PasswordCase{"Equals", settingsWith("02", "u", "pa=ss"), "", kPasswordReason},
        PasswordCase{"Comma", settingsWith("02", "u", "pa,ss"), "", kPasswordReason},
        PasswordCase{"Parentheses", settingsWith("02", "u", "pa(ss)"), "", kPasswordReason},
        PasswordCase{"Blank", settingsWith("02", "u", "pa ss"), "", kPasswordReason},
        PasswordCase{"Tab", settingsWith("02", "u", "pa\tss"), "", kPasswordReason},
        PasswordCase{"ControlCharacter", settingsWith("02", "u", "pa\x1bss"), "", kPasswordReason},
        PasswordCase{"UserName", settingsWith("02", "u#1", "pass"), "", "the user name holds"},
        PasswordCase{"ServiceName", settingsWith("02", "u", "pass", "/b", "(DESCRIPTION=(ADDRESS=))"), "",
                     "the service name holds"},
        PasswordCase{"AskedForInTheSettingsFile", handWritten("1"), "", "PasswordOnCommandLine=1"},
        PasswordCase{"OnlyOneAsksForIt", handWritten("yes"), "USERID=system/bristle@ExampleDb\n", ""},
        PasswordCase{"ZeroIsTheDefault", handWritten("0"), "USERID=system/bristle@ExampleDb\n", ""}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

TEST(PasswordPlacement, NoReleaseSelectedMeansNoParameterFile) {
    // An unknown release gives neither a line nor a parameter file, so nothing carries the
    // connection word.
    ExportCommand none = DailyExportCommand(settingsWith("99"));
    EXPECT_EQ(none.commandLine, "");
    EXPECT_EQ(none.parameterFile, "");
}

TEST(ExportCommand, DumpFileIsTheFileArgument) {
    ExportCommand daily = DailyExportCommand(settingsWith("02", "scott", "tiger", "/srv/b/"));
    // dumpFile equals the FILE= value character for character, doubled separator included, and the
    // next check requires it to sit between blanks on the line.
    EXPECT_EQ(daily.dumpFile, "/srv/b//Exp80_scott.dmp");
    EXPECT_NE(daily.commandLine.find(" FILE=" + daily.dumpFile + " "), std::string::npos);
    EXPECT_EQ(WeekExportCommand(settingsWith("03", "scott"), "土").dumpFile, "/backup/Exp_scott_土.dmp");
    EXPECT_EQ(DailyExportCommand(settingsWith("99")).dumpFile, "");
}

TEST(ExportCommand, TheOfferedEntriesSelectTheirPrograms) {
    // Exactly three entries, which select in order EXP, EXP80 and EXP73. Each program word
    // includes its trailing blank.
    ASSERT_EQ(std::size(kVersionEntries), 3u);
    EXPECT_EQ(ExportProgramFor(kVersionEntries[0])->word, "EXP ");
    EXPECT_EQ(ExportProgramFor(kVersionEntries[1])->word, "EXP80 ");
    EXPECT_EQ(ExportProgramFor(kVersionEntries[2])->word, "EXP73 ");
}

} // namespace
} // namespace tarnwick
