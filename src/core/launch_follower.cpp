/*
 * Builds the desktop notice for a followed run's outcome, and carries each watched child from its
 * end to the listener. An export's steps run before its launch. When it ends, it is judged,
 * journalled, passed through the steps in list order, told on the desktop, and finally given to
 * the listener. A batch file or AfterBackup program skips the steps and the log.
 */
#include "core/launch_follower.h"

#include <filesystem>

#include "core/oracle_environment.h"

namespace tarnwick {

// Success gives an empty notice, which tell() skips. A failure is critical, and anything else
// (warnings) is low.
OutcomeNotice NoticeFor(const FollowedExport& run, const RunOutcome& outcome) {
    if (outcome.result == LaunchOutcome::Success)
        return {};
    const LaunchSubject& subject = run.subject;
    OutcomeNotice notice;
    bool isExport = subject.kind == LaunchKind::Export;
    if (outcome.result == LaunchOutcome::Failed) {
        notice.summary = isExport                                 ? "バックアップに失敗しました"
                         : subject.kind == LaunchKind::BatchFile ? "バッチファイルが失敗しました"
                                                                  : "バックアップ後の処理 (AfterBackup) が失敗しました";
        notice.urgency = Notifier::Urgency::Critical;
    } else {
        notice.summary = "バックアップは警告付きで終了しました";
        notice.urgency = Notifier::Urgency::Low;
    }
    ChildEnd end = outcome.end.value_or(ChildEnd{});
    // The body names the dump file for an export and the program for anything else, followed by
    // its exit code or signal.
    notice.body = std::filesystem::path(isExport ? subject.dumpFile : subject.program).filename().string() + ": " +
                  (end.signalled ? "シグナル " + std::to_string(end.code) + " で終了"
                                 : "終了コード " + std::to_string(end.code));
    // Only an export goes on to add its verdict line, its dump finding, the NLS_LANG notice when
    // the outcome carries a warning, and its log path.
    if (!isExport)
        return notice;
    if (!outcome.verdict.line.empty())
        notice.body += " (" + outcome.verdict.line + ")";
    if (!outcome.dumpFinding.empty())
        notice.body += "\n" + outcome.dumpFinding;
    if (!outcome.warning.empty())
        notice.body += "\n" + NlsLangNotice();
    // Whoever sees it can open the log and read the whole story.
    if (!run.logFile.empty())
        notice.body += "\nログ: " + run.logFile;
    return notice;
}

// previousDump_ and afterBackup_ are declared before steps_, so steps_ points at constructed
// members. afterBackup_ gets *this so that the program it starts is followed too.
LaunchFollower::LaunchFollower(ChildWatcher& watcher, Journal& journal, Notifier& notifier, BackupFiles& files,
                               const LogReading& reading, Launcher& launcher)
    : watcher_(watcher), journal_(journal), notifier_(notifier), files_(files), reading_(reading),
      previousDump_(files, journal, reading), afterBackup_(launcher, journal, notifier, *this),
      steps_{&previousDump_, &afterBackup_} {}

void LaunchFollower::beforeLaunch(FollowedExport& run) {
    for (ExportStep* step : steps_)
        step->beforeLaunch(run);
}

void LaunchFollower::follow(const FollowedExport& run, ProcessId pid) {
    // run is captured by copy, so the subject stays valid after the caller's object is gone; the
    // watcher calls this later, once the child has ended.
    watcher_.watch(pid, [this, run, pid](const ChildEnd& end) {
        if (run.subject.kind == LaunchKind::Export) {
            exportEnded(run, pid, end);
            return;
        }
        RunOutcome outcome = JudgeBatchFile(end);
        journal_.write(LaunchEnded(run.subject, pid, outcome));
        tell(run, outcome);
        if (listener_)
            listener_(run, outcome);
    });
}

void LaunchFollower::exportEnded(const FollowedExport& run, ProcessId pid, const ChildEnd& end) {
    // The log tail and the dump are read before any step runs, so a step that renames or
    // compresses the dump cannot change the verdict.
    RunOutcome outcome = JudgeExport(end, VerdictOfLogFile(reading_, run.logFile),
                                     CheckDump(files_, run.subject.dumpFile), run.subject.warning);
    journal_.write(LaunchEnded(run.subject, pid, outcome));
    for (ExportStep* step : steps_)
        step->afterEnd(run, outcome);
    tell(run, outcome);
    if (listener_)
        listener_(run, outcome);
}

void LaunchFollower::notStarted(const FollowedExport& run) {
    // Judged with no end, no verdict and no dump finding. Nothing is journalled or told here,
    // because the start's own error already covers it.
    RunOutcome outcome = JudgeExport(std::nullopt, {}, {});
    for (ExportStep* step : steps_)
        step->afterEnd(run, outcome);
    if (listener_)
        listener_(run, outcome);
}

// Only the listener hears of it; no journal line, step or notice follows.
void LaunchFollower::notStartedItself(const FollowedExport& run, const RunOutcome& outcome) {
    if (listener_)
        listener_(run, outcome);
}

void LaunchFollower::tell(const FollowedExport& run, const RunOutcome& outcome) {
    OutcomeNotice notice = NoticeFor(run, outcome);
    if (!notice.summary.empty())
        notifier_.notify(notice.summary, notice.body, notice.urgency);
}

} // namespace tarnwick
