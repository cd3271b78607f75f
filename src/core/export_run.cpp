#include "core/export_run.h"

#include <cerrno>
#include <filesystem>

#include "core/error_report.h"
#include "core/export_command.h"
#include "core/text.h"

namespace tarnwick {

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

namespace {

// An error text is the one free text in a journal line; should it ever quote the
// command line, the password must still not reach the system log.
ErrorInfo withoutPassword(ErrorInfo error, const std::string& password) {
    if (password.empty())
        return error;
    for (std::size_t at = error.description.find(password); at != std::string::npos;
         at = error.description.find(password, at + 3))
        error.description.replace(at, password.size(), "***");
    return error;
}

} // namespace

LaunchResult ExportStarter::launchAndRecord(const std::string& commandLine, LaunchSubject subject,
                                            const std::string& password) {
    LaunchResult result = launcher_.launch(commandLine, WindowStyle::MinimizedFocus);
    if (const auto* launched = std::get_if<Launched>(&result)) {
        subject.program = launched->program;
        journal_.write(LaunchStarted(subject, launched->pid));
    } else {
        journal_.write(LaunchFailed(subject, withoutPassword(std::get<ErrorInfo>(result), password)));
    }
    return result;
}

ExportStarter::Outcome ExportStarter::start(const ExportCommand& command, const std::string& batFilePath,
                                            Trigger trigger) {
    const std::string& dumpFile = command.dumpFile;
    Outcome outcome;
    LaunchSubject exportSubject{trigger, LaunchKind::Export, command.program, dumpFile};
    // "/backup//Exp80_system.dmp" and "/backup/Exp80_system.dmp" are the same file.
    std::string dumpKey = dumpFile.empty() ? std::string() : std::filesystem::path(dumpFile).lexically_normal().string();
    if ((outcome.error = refuseOverlap(dumpKey))) {
        journal_.write(LaunchRefused(exportSubject, *outcome.error));
        return outcome;
    }

    LaunchResult exportLaunch = launchAndRecord(command.commandLine, exportSubject, command.password);
    if (auto* error = std::get_if<ErrorInfo>(&exportLaunch)) {
        outcome.error = *error;
        return outcome;
    }
    outcome.exportStarted = true;
    if (!dumpKey.empty())
        running_[dumpKey] = std::get<Launched>(exportLaunch).pid;

    std::string batch = TrimBlanks(batFilePath);
    if (!batch.empty()) {
        LaunchSubject batchSubject{trigger, LaunchKind::BatchFile, batch, dumpFile};
        LaunchResult batchLaunch = launchAndRecord(batch, batchSubject, command.password);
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
    // "/A" is the one caller that sets AutoRun.
    Trigger trigger = backup_.AutoRun == 0 ? Trigger::Button : Trigger::Unattended;
    ExportStarter::Outcome outcome = starter_.start(command, backup_.Settings.BatFilePath, trigger);
    if (!outcome.error)
        return true;
    ShowErrorReport(box_, backup_.AppTitle, *outcome.error, kGetFileReport);
    return false;
}

} // namespace tarnwick
