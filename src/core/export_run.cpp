#include "core/export_run.h"

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <string_view>

#include "core/after_backup.h"
#include "core/compression_step.h"
#include "core/error_report.h"
#include "core/export_command.h"
#include "core/text.h"
#include "core/errors.h"
#include "schedule/scheduled_command.h"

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

std::string BatchFileNamed(const std::string& batch) {
    if (batch.find('/') == std::string::npos)
        return batch + " (PATH から検索)";
    std::string absolute = InWorkingFolder(batch);
    return absolute == batch ? batch : batch + " (" + absolute + ")";
}

std::string InWorkingFolder(const std::string& file) {
    if (file.empty() || file.front() == '/')
        return file;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? file : (folder / file).string();
}

LaunchResult ExportStarter::launchAndRecord(LaunchRequest request, LaunchSubject& subject,
                                            const std::string& password) {
    request.staysOurChild = follower_ != nullptr;
    LaunchResult result = launcher_.launch(request);
    if (const auto* launched = std::get_if<Launched>(&result)) {
        subject.program = launched->program;
        journal_.write(LaunchStarted(subject, launched->pid));
        if (!subject.warning.empty())
            journal_.write(LaunchWarned(subject, launched->pid));
        for (const std::string& folder : launched->sharedFolders)
            journal_.write(SharedFolderNoted(subject, folder));
        return result;
    }
    ErrorInfo error = withoutPassword(std::get<ErrorInfo>(result), password);
    // Not a failure of the launch: the start was held back to keep the dump whole
    // or to keep a planted file from being written through.
    if (IsRefusal(error))
        journal_.write(LaunchRefused(subject, error));
    else
        journal_.write(LaunchFailed(subject, error));
    return result;
}

ExportStarter::Outcome ExportStarter::start(const ExportCommand& command, const std::string& batFilePath,
                                            Trigger trigger, const std::string& afterBackup) {
    Outcome outcome;
    FollowedExport run{{trigger, LaunchKind::Export, command.program, command.dumpFile, exportWarning_,
                        TrimBlanks(afterBackup)},
                       InWorkingFolder(command.logFile), PreviousDumpState::Untouched, {}};
    // No release selected: there is nothing to start, and the report says why
    // rather than what launching an empty line would (a missing file).
    if (command.commandLine.empty()) {
        outcome.error = UnknownVersionError(command.versionEntry);
        journal_.write(LaunchRefused(run.subject, *outcome.error));
        return outcome;
    }
    if ((outcome.error = refuseUnsafeText(command.commandLine, batFilePath))) {
        journal_.write(LaunchRefused(run.subject, *outcome.error));
        return outcome;
    }
    if (settings_) {
        auto setting = ReadCompressionSetting(*settings_);
        if (follower_) {
            if (auto* error = std::get_if<ErrorInfo>(&setting)) {
                outcome.error = *error;
                journal_.write(LaunchRefused(run.subject, *error));
                return outcome;
            }
            run.compression = std::get<CompressionSetting>(setting);
        } else if (auto* wanted = std::get_if<CompressionSetting>(&setting);
                   wanted && wanted->format != CompressionFormat::None) {
            // Ending before the export does, this run cannot know when the dump
            // is complete.
            journal_.write(CompressionSkippedUnfollowed(command.dumpFile, *wanted));
        }
    }
    LaunchRequest exportRequest;
    exportRequest.commandLine = command.commandLine;
    // A second export into the same dump file, from here or any other Tarnwick,
    // is refused while this one runs.
    exportRequest.exclusiveFile = command.dumpFile;
    exportRequest.outputFolder = command.folder;
    // The dump holds the whole schema and the log its layout: the user's only.
    exportRequest.privateFiles = true;
    // Every user of the machine can read a process's arguments; the password goes
    // to the export in a parameter file only it can open.
    exportRequest.parameterFile = command.parameterFile;
    exportRequest.alsoWrites = run.logFile;
    // Only a run followed to its end can tell whether to keep what it wrote.
    if (follower_)
        exportRequest.whileLocked = [&] { follower_->beforeLaunch(run); };
    LaunchResult exportLaunch = launchAndRecord(exportRequest, run.subject, command.password);
    if (auto* error = std::get_if<ErrorInfo>(&exportLaunch)) {
        if (follower_)
            follower_->notStarted(run);
        outcome.error = *error;
        return outcome;
    }
    if (follower_)
        follower_->follow(run, std::get<Launched>(exportLaunch).pid);
    outcome.exportStarted = true;
    if (!follower_ && !run.subject.afterBackup.empty())
        journal_.write(AfterBackupNotRun(run.subject));
    if (!command.passwordVisibleBecause.empty())
        journal_.write(PasswordVisible(run.subject, std::get<Launched>(exportLaunch).pid,
                                       command.passwordVisibleBecause));

    std::string batch = TrimBlanks(batFilePath);
    if (!batch.empty()) {
        LaunchRequest batchRequest;
        batchRequest.commandLine = batch;
        batchRequest.wholeLineMayNameAFile = true;
        batchRequest.ourProgramOnly = true;
        FollowedExport batchRun{{trigger, LaunchKind::BatchFile, batch, command.dumpFile, {}, {}}, {},
                                PreviousDumpState::Untouched, {}};
        LaunchResult batchLaunch = launchAndRecord(batchRequest, batchRun.subject, command.password);
        if (auto* error = std::get_if<ErrorInfo>(&batchLaunch)) {
            // The system's words alone ("Permission denied") do not say which file.
            outcome.error = *error;
            outcome.error->description = "バッチファイル " + BatchFileNamed(batch) + ": " + error->description;
        } else if (follower_) {
            follower_->follow(batchRun, std::get<Launched>(batchLaunch).pid);
        }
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

    // "/A" is the one caller that sets AutoRun.
    Trigger trigger = backup_.AutoRun == 0 ? Trigger::Button : Trigger::Unattended;
    ExportCommand command = trigger == Trigger::Unattended && names_
                                ? ScheduledExportCommand(backup_.Settings, names_->mode, names_->clock, names_->dates)
                                : DailyExportCommand(backup_.Settings);
    ExportStarter::Outcome outcome =
        starter_.start(command, backup_.Settings.BatFilePath, trigger, backup_.Settings.AfterBackup);
    if (!outcome.error)
        return true;
    ShowErrorReport(box_, backup_.AppTitle, *outcome.error, kGetFileReport);
    return false;
}

} // namespace tarnwick
