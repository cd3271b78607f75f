#include "core/launch_follower.h"

#include <filesystem>

#include "core/after_backup.h"
#include "core/oracle_environment.h"

namespace tarnwick {

OutcomeNotice NoticeFor(const LaunchSubject& subject, const ChildEnd& end, const ExportVerdict& verdict) {
    LaunchOutcome outcome = JudgeLaunch(subject, end, verdict);
    if (outcome == LaunchOutcome::Success)
        return {};
    OutcomeNotice notice;
    bool isExport = subject.kind == LaunchKind::Export;
    if (outcome == LaunchOutcome::Failed) {
        notice.summary = isExport                                 ? "バックアップに失敗しました"
                         : subject.kind == LaunchKind::BatchFile ? "バッチファイルが失敗しました"
                                                                  : "バックアップ後の処理 (AfterBackup) が失敗しました";
        notice.urgency = Notifier::Urgency::Critical;
    } else {
        notice.summary = "バックアップは警告付きで終了しました";
        notice.urgency = Notifier::Urgency::Low;
    }
    notice.body = std::filesystem::path(isExport ? subject.dumpFile : subject.program).filename().string() + ": " +
                  (end.signalled ? "シグナル " + std::to_string(end.code) + " で終了"
                                 : "終了コード " + std::to_string(end.code));
    if (isExport && !verdict.line.empty())
        notice.body += " (" + verdict.line + ")";
    if (!subject.warning.empty())
        notice.body += "\n" + NlsLangNotice();
    return notice;
}

void LaunchFollower::follow(const LaunchSubject& subject, ProcessId pid, const std::string& logFile) {
    watcher_.watch(pid, [this, subject, pid, logFile](const ChildEnd& end) {
        ExportVerdict verdict;
        if (subject.kind == LaunchKind::Export && !logFile.empty())
            verdict = VerdictOfLogText(logs_.tail(logFile, kVerdictTailBytes));
        journal_.write(LaunchEnded(subject, pid, end, verdict));
        OutcomeNotice notice = NoticeFor(subject, end, verdict);
        if (!notice.summary.empty())
            notifier_.notify(notice.summary, notice.body, notice.urgency);
        if (listener_)
            listener_->launchEnded(subject, end, verdict);
        if (subject.kind == LaunchKind::Export && !subject.afterBackup.empty())
            runAfterBackup(subject, JudgeLaunch(subject, end, verdict), logFile);
    });
}

void LaunchFollower::runAfterBackup(const LaunchSubject& exportSubject, LaunchOutcome outcome,
                                    const std::string& logFile) {
    LaunchSubject subject = AfterBackupSubject(exportSubject);
    LaunchResult result =
        launcher_.launch(AfterBackupRequest(exportSubject.afterBackup, outcome, exportSubject.dumpFile, logFile));
    if (const auto* launched = std::get_if<Launched>(&result)) {
        subject.program = launched->program;
        journal_.write(AfterBackupStarted(subject, launched->pid, outcome));
        follow(subject, launched->pid, {});
        return;
    }
    const ErrorInfo& error = std::get<ErrorInfo>(result);
    journal_.write(LaunchFailed(subject, error));
    notifier_.notify("バックアップ後の処理 (AfterBackup) を開始できませんでした",
                     subject.program + ": " + error.description, Notifier::Urgency::Critical);
    if (listener_)
        listener_->launchFailed(subject, error);
}

} // namespace tarnwick
