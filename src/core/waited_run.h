#pragma once

#include <ostream>

#include "core/launch_follower.h"
#include "core/startup.h"
#include "interfaces/child_watcher.h"

namespace tarnwick {

// The end of "--wait /A": waits for the export and the batch file it started,
// and makes their outcome the exit status. Standard error gets one line per
// failure and one for an export that warned, nothing for a clean success, so
// that cron mails exactly the bad news.
class WaitedRun : public UnattendedEnd {
public:
    WaitedRun(ChildWaiter& waiter, std::ostream& errors) : waiter_(waiter), errors_(errors) {}

    // 0 when everything was started and ended well (an export's warnings
    // included); 1 otherwise, and always after a stop signal.
    int exitStatus(bool started) override;
    // Each followed end, as LaunchFollower::whenEnded tells it.
    void launchEnded(const FollowedExport& run, const RunOutcome& outcome);

private:
    ChildWaiter& waiter_;
    std::ostream& errors_;
    bool failed_ = false;
};

// "SIGTERM" for 15; the number alone for a signal without a common name.
std::string SignalName(int signal);

} // namespace tarnwick
