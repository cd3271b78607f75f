#pragma once

#include <string>
#include <string_view>

#include "core/modBackup.h"

namespace tarnwick {

// One Oracle release's export utility and how its command line and file names look.
struct ExportProgram {
    std::string_view code;        // the first two characters of the version entry
    std::string_view word;        // program name and the blank after it
    bool grants;                  // " GRANTS=Y " after the connection
    bool namesOwner;              // 7.3: " OWNER=user" instead of a log file
    std::string_view dailyPrefix; // dump/log name before the user name
    std::string_view weekPrefix;  // the same in the week rotation
};

inline constexpr std::string_view kVersionEntries[] = {
    "03. ORACLE8i for Windows",
    "02. ORACLE8 for Windows",
    "01. ORACLE7.3 for Windows",
};

// The release selected by the first two characters of a version entry, or null
// when they are none of "03", "02", "01".
const ExportProgram* ExportProgramFor(std::string_view oracleVer);

// File names without extension: "Exp81_system", "Exp_system_Sat".
std::string DailyStem(const ExportProgram& program, std::string_view user);
std::string WeekStem(const ExportProgram& program, std::string_view user, std::string_view stamp);

// The dump file is written into the backup folder; the separator is appended to
// the folder as stored, so a folder ending in '/' gives two in a row.
std::string DumpFileArgument(const SettingsRecord& settings, std::string_view stem);

// The whole command line; every value goes in exactly as stored.
std::string ExportCommandLine(const SettingsRecord& settings, const ExportProgram& program, std::string_view stem);

// The connection word "user/password@service" on its own.
std::string ConnectionWord(const SettingsRecord& settings);

// Why the connection word must stay on the command line, where every user of the
// machine can read it; empty when a parameter file can carry it unchanged.
std::string WhyPasswordStaysOnCommandLine(const SettingsRecord& settings);

// A command line with the dump file it writes; all empty but the version entry
// when that entry selects no release.
struct ExportCommand {
    // With a parameter file, the line lacks the connection word: the launcher puts
    // "PARFILE=<the file>" in its place, as the program's first argument.
    std::string commandLine;
    // "USERID=user/password@service" as one line, for the export alone to read;
    // empty when the connection word is on the command line.
    std::string parameterFile;
    // Set exactly when the password is on the command line: the reason, for the journal.
    std::string passwordVisibleBecause;
    std::string dumpFile;
    std::string program;  // the program word: "EXP80"
    std::string password; // in the command line or the parameter file, nowhere else we write to
    std::string logFile;  // the LOG= argument, relative to the working folder; empty for 7.3
    std::string versionEntry; // OracleVer as it was read, to name it when it selects nothing
};

// The same names every day: the run started by hand, by "/A" and the daily schedule.
ExportCommand DailyExportCommand(const SettingsRecord& settings);
// The weekday stamp in the names: seven generations.
ExportCommand WeekExportCommand(const SettingsRecord& settings, std::string_view stamp);

} // namespace tarnwick
