#include "core/export_run.h"

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "core/error_report.h"
#include "core/export_command.h"
#include "core/text.h"

namespace tarnwick {
namespace {

bool holdsLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos;
}

ErrorInfo invalidText(const char* what) {
    ErrorInfo error;
    error.number = EINVAL;
    error.source = "Tarnwick";
    error.description =
        std::string(what) + "に改行またはNUL文字が含まれているため、起動しませんでした。設定ファイルの値を確認してください。";
    return error;
}

// Settings typed into the file by hand may hold anything. A NUL would cut an
// argument short without a word (the password "ti\0ger" would reach the export as
// "ti"), and a line break would make a batch file run a second command.
std::optional<ErrorInfo> refuseUnsafeText(const std::string& commandLine, const std::string& batFilePath) {
    if (holdsLineBreakOrNul(commandLine))
        return invalidText("エクスポートのコマンドライン");
    if (holdsLineBreakOrNul(batFilePath))
        return invalidText("バッチファイルのパス");
    return std::nullopt;
}

} // namespace

std::optional<ErrorInfo> ExportStarter::refuseOverlap(const std::string& dumpKey) {
    for (auto it = running_.begin(); it != running_.end();) {
        if (launcher_.isRunning(it->second))
            ++it;
        else
            it = running_.erase(it);
    }
    if (dumpKey.empty() || !running_.count(dumpKey))
        return std::nullopt;
    ErrorInfo error;
    error.number = EBUSY;
    error.source = "Tarnwick";
    error.description = "同じダンプファイルに書き込み中のエクスポートがまだ終了していません: " + dumpKey;
    return error;
}

ExportStarter::Outcome ExportStarter::start(const ExportCommand& command, const std::string& batFilePath) {
    Outcome outcome;
    if ((outcome.error = refuseUnsafeText(command.commandLine, batFilePath)))
        return outcome;
    const std::string& dumpFile = command.dumpFile;
    // "/backup//Exp80_system.dmp" and "/backup/Exp80_system.dmp" are the same file.
    std::string dumpKey = dumpFile.empty() ? std::string() : std::filesystem::path(dumpFile).lexically_normal().string();
    if ((outcome.error = refuseOverlap(dumpKey)))
        return outcome;

    LaunchResult exportLaunch = launcher_.launch(command.commandLine, WindowStyle::MinimizedFocus);
    if (auto* error = std::get_if<ErrorInfo>(&exportLaunch)) {
        outcome.error = *error;
        return outcome;
    }
    outcome.exportStarted = true;
    if (!dumpKey.empty())
        running_[dumpKey] = std::get<ProcessId>(exportLaunch);

    std::string batch = TrimBlanks(batFilePath);
    if (!batch.empty()) {
        LaunchResult batchLaunch = launcher_.launch(batch, WindowStyle::MinimizedFocus);
        if (auto* error = std::get_if<ErrorInfo>(&batchLaunch))
            outcome.error = *error;
    }
    return outcome;
}

bool ExportRun::cmdGetFile_Click() {
    if (backup_.AutoRun == 0) {
        MessageBoxRequest question;
        question.text = "ﾊﾞｯｸｱｯﾌﾟを実行します。\r\nよろしいですか？";
        question.buttons = Buttons::YesNo;
        question.icon = Icon::Question;
        question.defaultButton = Answer::Yes;
        question.title = backup_.AppTitle;
        if (box_.show(question) == Answer::No)
            return false;
    }

    ExportCommand command = DailyExportCommand(backup_.Settings);
    ExportStarter::Outcome outcome = starter_.start(command, backup_.Settings.BatFilePath);
    if (!outcome.error)
        return true;
    ShowErrorReport(box_, backup_.AppTitle, *outcome.error, kGetFileReport);
    return false;
}

} // namespace tarnwick
