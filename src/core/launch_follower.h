#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/after_backup.h"
#include "core/export_step.h"
#include "core/export_verdict.h"
#include "core/launch_journal.h"
#include "core/previous_dump.h"
#include "core/run_outcome.h"
#include "interfaces/backup_files.h"
#include "interfaces/child_watcher.h"
#include "interfaces/journal.h"
#include "interfaces/notifier.h"

namespace tarnwick {

// The desktop notification for an outcome; an empty summary for a clean success.
struct OutcomeNotice {
    std::string summary;
    std::string body;
    Notifier::Urgency urgency = Notifier::Urgency::Normal;
};
OutcomeNotice NoticeFor(const FollowedExport& run, const RunOutcome& outcome);

// Follows what it is given to its end without ever waiting for it. The end of an
// export goes one way: judged once (JudgeExport), written to the journal, taken
// by each step in turn, and, when it failed or warned, told on the desktop. The
// last step starts the export's AfterBackup program through `launcher`, which is
// then followed like the batch file.
class LaunchFollower {
public:
    LaunchFollower(ChildWatcher& watcher, Journal& journal, Notifier& notifier, BackupFiles& files,
                   const LogReading& reading, Launcher& launcher);
    LaunchFollower(const LaunchFollower&) = delete;
    LaunchFollower& operator=(const LaunchFollower&) = delete;

    // A step after the built-in ones (keeping the previous dump), in the order
    // added, before AfterBackup; it must outlive the follower.
    void addStep(ExportStep& step) { steps_.insert(steps_.end() - (afterBackupListed_ ? 1 : 0), &step); }
    // For a step that finishes after its afterEnd has returned (a compression
    // beside the event loop): AfterBackup leaves the list, and that step runs it
    // once it has finished, with the file that then holds the backup.
    ExportStep& handOverAfterBackup() {
        if (afterBackupListed_)
            steps_.pop_back();
        afterBackupListed_ = false;
        return afterBackup_;
    }

    // Just before an export is started, while its dump is locked.
    void beforeLaunch(FollowedExport& run);
    // An export, or a batch file (whose end is its exit status alone).
    void follow(const FollowedExport& run, ProcessId pid);
    // The export could not be started: the steps take that failure as they
    // would an export's. Nothing is told: the start's own error report does that.
    void notStarted(const FollowedExport& run);

    // Also told of every end, last, with its outcome: for a caller whose own
    // result is the backup's (an exit status).
    using EndListener = std::function<void(const FollowedExport& run, const RunOutcome& outcome)>;
    void whenEnded(EndListener listener) { listener_ = std::move(listener); }
    // Something the follower was to start itself (AfterBackup) could not be
    // started: the listener hears of it as of a failed end.
    void notStartedItself(const FollowedExport& run, const RunOutcome& outcome);

private:
    void exportEnded(const FollowedExport& run, ProcessId pid, const ChildEnd& end);
    void tell(const FollowedExport& run, const RunOutcome& outcome);

    ChildWatcher& watcher_;
    Journal& journal_;
    Notifier& notifier_;
    BackupFiles& files_;
    const LogReading& reading_;
    PreviousDump previousDump_;
    AfterBackupStep afterBackup_;
    // What is done with every followed export, in this order. AfterBackup stays
    // last: the user's program must find the dump exactly as it will remain, so
    // any step that changes the file (such as compressing it) goes before it and
    // hands it the file that now holds the backup.
    std::vector<ExportStep*> steps_;
    bool afterBackupListed_ = true;
    EndListener listener_;
};

} // namespace tarnwick
