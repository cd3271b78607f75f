/*
 * Starts the AfterBackup program once a followed export has ended. afterEnd turns the export's
 * subject into an AfterBackup subject and has the launcher start the program with the outcome word
 * and the absolute dump and log names. On success it journals the start and hands the pid to the
 * follower; on failure it journals, notifies and reports a Failed run to the follower.
 */
#include "core/after_backup.h"

#include <filesystem>
#include <variant>

#include "core/launch_follower.h"
#include <system_error>

namespace tarnwick {
namespace {

// The program may run in another folder; relative names would point elsewhere.
std::string absolute(const std::string& file) {
    // Empty and already absolute names pass through unchanged, so an empty log name stays empty
    // for the program.
    if (file.empty() || file.front() == '/')
        return file;
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error);
    // When the absolute path cannot be formed, the name is passed on as given; otherwise it is
    // normalized, so "logs/../x.log" run from /home/u becomes "/home/u/x.log".
    return error ? file : path.lexically_normal().string();
}

} // namespace

std::string_view AfterBackupWord(LaunchOutcome outcome) {
    switch (outcome) {
    case LaunchOutcome::Success: return "success";
    case LaunchOutcome::Warnings: return "warnings";
    case LaunchOutcome::Failed: break;
    }
    // Failed, and any value outside the three cases, gives "failure".
    return "failure";
}

LaunchRequest AfterBackupRequest(const std::string& program, LaunchOutcome outcome, const std::string& dumpFile,
                                 const std::string& logFile) {
    LaunchRequest request;
    request.commandLine = program;
    request.wholeLineMayNameAFile = true;
    request.ourProgramOnly = true;
    request.arguments = {std::string(AfterBackupWord(outcome)), absolute(dumpFile), absolute(logFile)};
    request.staysOurChild = true;
    return request;
}

LaunchSubject AfterBackupSubject(const LaunchSubject& exportSubject) {
    LaunchSubject subject;
    subject.trigger = exportSubject.trigger;
    subject.kind = LaunchKind::AfterBackup;
    subject.program = exportSubject.afterBackup;
    subject.dumpFile = exportSubject.dumpFile;
    return subject;
}

JournalEntry AfterBackupStarted(const LaunchSubject& subject, ProcessId pid, LaunchOutcome outcome) {
    JournalEntry entry = LaunchStarted(subject, pid);
    entry.fields.emplace_back("outcome", std::string(AfterBackupWord(outcome)));
    return entry;
}

JournalEntry AfterBackupNotRun(const LaunchSubject& exportSubject) {
    return {JournalPriority::Info,
            "after-backup not run",
            {{"trigger", std::string(TriggerName(exportSubject.trigger))},
             {"program", exportSubject.afterBackup},
             {"dump", exportSubject.dumpFile},
             {"reason", "/A does not wait for the export to end; --wait /A runs it"}}};
}

void AfterBackupStep::afterEnd(const FollowedExport& run, const RunOutcome& outcome) {
    // Nothing runs without a configured program, or when the export never reached its end.
    if (run.subject.afterBackup.empty() || !outcome.end)
        return;
    FollowedExport after{AfterBackupSubject(run.subject), {}, PreviousDumpState::Untouched, {}};
    LaunchResult result =
        launcher_.launch(AfterBackupRequest(run.subject.afterBackup, outcome.result, run.subject.dumpFile, run.logFile));
    if (const auto* launched = std::get_if<Launched>(&result)) {
        // The subject records the program the launcher reports it actually started, in place of
        // the configured text.
        after.subject.program = launched->program;
        journal_.write(AfterBackupStarted(after.subject, launched->pid, outcome.result));
        follower_.follow(after, launched->pid);
        return;
    }
    // A result that is not Launched holds an ErrorInfo; it is journaled, raised as a critical
    // notification, and passed to the follower as a Failed run that never started.
    const ErrorInfo& error = std::get<ErrorInfo>(result);
    journal_.write(LaunchFailed(after.subject, error));
    notifier_.notify("バックアップ後の処理 (AfterBackup) を開始できませんでした",
                     after.subject.program + ": " + error.description, Notifier::Urgency::Critical);
    RunOutcome failed;
    failed.result = LaunchOutcome::Failed;
    failed.dumpFinding = error.description; // what the listener can quote
    follower_.notStartedItself(after, failed);
}

} // namespace tarnwick
