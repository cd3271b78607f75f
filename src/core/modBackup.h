#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "interfaces/settings_store.h"

namespace tarnwick {

// The whole configuration, one text per stored key.
struct SettingsRecord {
    std::array<std::string, 2> Connect; // user name, password
    std::string DatabaseName;
    std::string GetTimeHH;
    std::string GetTimeMM;
    std::string FilePath;
    std::string BatFilePath;
    std::string OracleVer;
    // Written by hand only: a program to run once a followed export has ended and
    // everything done with its dump is done. Read, never saved, so the window's
    // save leaves the line as the user wrote it.
    std::string AfterBackup;
    // Written by hand only: "1" puts the password back on the export's command
    // line, for an export program that is a wrapper expecting it there. Read, never
    // saved, so the window's save leaves the line as the user wrote it.
    std::string PasswordOnCommandLine = "0";

    bool operator==(const SettingsRecord&) const = default;
};

inline constexpr const char* kApplicationName = "Tarnwick";
inline constexpr const char* kSettingsSection = "Startup";

// The program-wide state: the settings record, the message-box title and the two
// flags that tie the unattended run to the Run button and the scheduler.
class modBackup {
public:
    explicit modBackup(SettingsStore& store) : store_(store) {}

    SettingsRecord Settings;
    std::string AppTitle;
    std::uint8_t AutoRun = 0;
    std::uint8_t RunLatch = 0;

    // 0 when every key was read, 1 when the store failed; keys read before a
    // failure keep their new values.
    std::uint8_t LoadSettings();
    // 0 when all eight keys of the window were written, 1 when the store failed.
    std::uint8_t SaveSettings();
    // What made LoadSettings fail.
    SettingsReadProblem readProblem() const { return store_.readProblem(); }

private:
    SettingsStore& store_;
};

// One line that names the file, the line when there is one, and the reason:
// "設定ファイル <file> の 4 行目を読めません: <reason>".
std::string DescribeReadProblem(const SettingsReadProblem& problem);

} // namespace tarnwick
