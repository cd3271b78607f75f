#include <gtest/gtest.h>

#include "core/export_command.h"

namespace tarnwick {
namespace {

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

TEST_P(ExportCommandLines, AreBuiltPieceByPiece) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(DailyExportCommand(c.settings).commandLine, c.daily);
    EXPECT_EQ(WeekExportCommand(c.settings, "Sat").commandLine, c.week);
}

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

TEST(ExportCommand, DumpFileIsTheFileArgument) {
    ExportCommand daily = DailyExportCommand(settingsWith("02", "scott", "tiger", "/srv/b/"));
    EXPECT_EQ(daily.dumpFile, "/srv/b//Exp80_scott.dmp");
    EXPECT_NE(daily.commandLine.find(" FILE=" + daily.dumpFile + " "), std::string::npos);
    EXPECT_EQ(WeekExportCommand(settingsWith("03", "scott"), "土").dumpFile, "/backup/Exp_scott_土.dmp");
    EXPECT_EQ(DailyExportCommand(settingsWith("99")).dumpFile, "");
}

TEST(ExportCommand, TheOfferedEntriesSelectTheirPrograms) {
    ASSERT_EQ(std::size(kVersionEntries), 3u);
    EXPECT_EQ(ExportProgramFor(kVersionEntries[0])->word, "EXP ");
    EXPECT_EQ(ExportProgramFor(kVersionEntries[1])->word, "EXP80 ");
    EXPECT_EQ(ExportProgramFor(kVersionEntries[2])->word, "EXP73 ");
}

} // namespace
} // namespace tarnwick
