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

// Follows what the window started to its end without ever waiting for it: when
// an export or a batch file ends, its outcome goes to the journal and, when it
// failed or warned, to the desktop.
class LaunchFollower {
public:
    LaunchFollower(ChildWatcher& watcher, Journal& journal, Notifier& notifier, LogReader& logs)
        : watcher_(watcher), journal_(journal), notifier_(notifier), logs_(logs) {}

    // `logFile`: the export's log as an absolute path; empty when it writes none.
    void follow(const LaunchSubject& subject, ProcessId pid, const std::string& logFile);

private:
    ChildWatcher& watcher_;
    Journal& journal_;
    Notifier& notifier_;
    LogReader& logs_;
};

} // namespace tarnwick
