#pragma once

#include <string>

#include "core/export_verdict.h"
#include "core/launch_journal.h"
#include "interfaces/child_watcher.h"
#include "interfaces/journal.h"
#include "interfaces/log_reader.h"
#include "interfaces/notifier.h"

namespace tarnwick {

// The desktop notification for an outcome; an empty summary for a clean success.
struct OutcomeNotice {
    std::string summary;
    std::string body;
    Notifier::Urgency urgency = Notifier::Urgency::Normal;
};
OutcomeNotice NoticeFor(const LaunchSubject& subject, const ChildEnd& end, const ExportVerdict& verdict);

// Told of each followed end, after the journal and the desktop were: what the
// unattended run that waits needs for its exit status and standard error.
class LaunchEndListener {
public:
    virtual ~LaunchEndListener() = default;
    virtual void launchEnded(const LaunchSubject& subject, const ChildEnd& end, const ExportVerdict& verdict) = 0;
    // Something the follower starts itself (AfterBackup) could not be started.
    virtual void launchFailed(const LaunchSubject& subject, const ErrorInfo& error) = 0;
};

// Follows what the window started to its end without ever waiting for it: when
// an export or a batch file ends, its outcome goes to the journal and, when it
// failed or warned, to the desktop. Once all that is done for an export, its
// AfterBackup program, if it has one, is started through `launcher` and followed
// the same way.
class LaunchFollower {
public:
    LaunchFollower(ChildWatcher& watcher, Journal& journal, Notifier& notifier, LogReader& logs, Launcher& launcher,
                   LaunchEndListener* listener = nullptr)
        : watcher_(watcher), journal_(journal), notifier_(notifier), logs_(logs), launcher_(launcher),
          listener_(listener) {}

    // `logFile`: the export's log as an absolute path; empty when it writes none.
    void follow(const LaunchSubject& subject, ProcessId pid, const std::string& logFile);

private:
    // The last thing done after an export's end.
    void runAfterBackup(const LaunchSubject& exportSubject, LaunchOutcome outcome, const std::string& logFile);

    ChildWatcher& watcher_;
    Journal& journal_;
    Notifier& notifier_;
    LogReader& logs_;
    Launcher& launcher_;
    LaunchEndListener* listener_;
};

} // namespace tarnwick
