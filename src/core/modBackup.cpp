/*
 * Ties each stored key to one text of the settings record through a single table, so loading and
 * saving visit the same keys in the same order through the same accessor. LoadSettings reads the
 * window's keys and then the hand-written ones, each with its default. SaveSettings writes only
 * the window's table, so the hand-written keys are never written back. DescribeReadProblem turns
 * the store's read problem into a single line for the user.
 */
#include "core/modBackup.h"

#include <optional>
#include <span>

namespace tarnwick {
namespace {

// A key, the default the store is given for it, and where its value lives: the member pointer, or
// Connect[connectIndex] when that pointer is null.
struct Field {
    const char* key;
    const char* defaultValue;
    std::string SettingsRecord::*member; // null for the two Connect entries
    int connectIndex;
};

// The order in which both operations visit the keys.
constexpr Field kFields[] = {
    {"Connect0", "system", nullptr, 0},
    {"Connect1", "bristle", nullptr, 1},
    {"DatabaseName", "ExampleDb", &SettingsRecord::DatabaseName, -1},
    {"GetTimeHH", "00", &SettingsRecord::GetTimeHH, -1},
    {"GetTimeMM", "00", &SettingsRecord::GetTimeMM, -1},
    {"FilePath", "", &SettingsRecord::FilePath, -1},
    {"BatFilePath", "", &SettingsRecord::BatFilePath, -1},
    {"OracleVer", "02. ORACLE8 for Windows", &SettingsRecord::OracleVer, -1},
};

// Keys only a hand-written file holds: loaded with the others, never saved.
constexpr Field kHandWrittenFields[] = {
    {"PasswordOnCommandLine", "0", &SettingsRecord::PasswordOnCommandLine, -1},
    {"AfterBackup", "", &SettingsRecord::AfterBackup, -1},
};

std::string& fieldOf(SettingsRecord& record, const Field& field) {
    // For example, "Connect1" has no member and lands in Connect[1], while "FilePath" goes through
    // its member pointer.
    return field.member ? record.*(field.member) : record.Connect[field.connectIndex];
}

} // namespace

std::uint8_t modBackup::LoadSettings() {
    for (const auto& fields : {std::span<const Field>(kFields), std::span<const Field>(kHandWrittenFields)}) {
        for (const Field& field : fields) {
            std::optional<std::string> text =
                store_.read(kApplicationName, kSettingsSection, field.key, field.defaultValue);
            if (!text)
                return 1;
            fieldOf(Settings, field) = std::move(*text);
        }
    }
    return 0;
}

std::string DescribeReadProblem(const SettingsReadProblem& problem) {
    return "設定ファイル " + problem.file +
           (problem.line > 0 ? " の " + std::to_string(problem.line) + " 行目を" : " を") + "読めません: " +
           problem.reason;
}

std::uint8_t modBackup::SaveSettings() {
    for (const Field& field : kFields) {
        if (!store_.write(kApplicationName, kSettingsSection, field.key, fieldOf(Settings, field)))
            return 1;
    }
    return 0;
}

} // namespace tarnwick
