#pragma once

#include <string>
#include <string_view>

#include "core/export_step.h"
#include "core/launch_journal.h"
#include "interfaces/journal.h"
#include "interfaces/launcher.h"
#include "interfaces/notifier.h"

namespace tarnwick {

// The user's program for after the backup (AfterBackup in the settings): a copy
// to another machine, a checksum, a report. Unlike the batch file, which starts
// beside the export, it starts once the export has ended and everything this
// program does with the dump is done, so the dump it is given is complete.

// Its first argument: "success", "warnings" or "failure".
std::string_view AfterBackupWord(LaunchOutcome outcome);

// Started as the batch file is (no shell, a program only we may change), with
// the outcome, the dump file that now holds the backup and the export's log,
// both absolute (the log empty for a release that writes none).
LaunchRequest AfterBackupRequest(const std::string& program, LaunchOutcome outcome, const std::string& dumpFile,
                                 const std::string& logFile);

// Who runs it and for which export: the export's subject, turned into its own.
LaunchSubject AfterBackupSubject(const LaunchSubject& exportSubject);

// "after-backup started", with the outcome it was told.
JournalEntry AfterBackupStarted(const LaunchSubject& subject, ProcessId pid, LaunchOutcome outcome);

// Plain "/A" ends before its export does and cannot know when to run it: it
// says so, once per run.
JournalEntry AfterBackupNotRun(const LaunchSubject& exportSubject);

class LaunchFollower;

// The last step after a followed export's end: starts its AfterBackup program, if
// it has one, and has the follower follow it like the batch file. An export that
// never started has not ended: the start's own error report tells of it.
class AfterBackupStep : public ExportStep {
public:
    AfterBackupStep(Launcher& launcher, Journal& journal, Notifier& notifier, LaunchFollower& follower)
        : launcher_(launcher), journal_(journal), notifier_(notifier), follower_(follower) {}
    void afterEnd(const FollowedExport& run, const RunOutcome& outcome) override;

private:
    Launcher& launcher_;
    Journal& journal_;
    Notifier& notifier_;
    LaunchFollower& follower_;
};

} // namespace tarnwick
