#pragma once

#include <signal.h>

#include <chrono>
#include <map>

#include "interfaces/child_watcher.h"

namespace tarnwick {

// Blocks SIGTERM, SIGINT and SIGHUP, so that they wait for WaitingChildWatcher
// instead of ending us with a child nobody reports, and returns the set of them
// it is to pass on. A signal that was ignored when we were started (nohup, a
// shell's background job) stays ignored and is not in the set. Call it before
// any thread is made: a thread made earlier would still take these signals, with
// their default action.
sigset_t BlockStopSignals();

// Waits for its children through pidfds and for the stop signals through a
// signalfd, in one poll. Children that the kernel cannot give a pidfd for are
// looked at five times a second instead.
class WaitingChildWatcher : public ChildWaiter {
public:
    explicit WaitingChildWatcher(const sigset_t& stopSignals);
    ~WaitingChildWatcher() override;
    WaitingChildWatcher(const WaitingChildWatcher&) = delete;
    WaitingChildWatcher& operator=(const WaitingChildWatcher&) = delete;

    void watch(ProcessId pid, std::function<void(const ChildEnd&)> ended) override;
    int waitForAll() override;

private:
    struct Child {
        std::function<void(const ChildEnd&)> ended;
        std::chrono::steady_clock::time_point started;
        int pidfd = -1;
    };
    void reapIfEnded(ProcessId pid);
    // The signals that arrived, each passed on; returns the first one's number.
    int passOnSignals();

    std::map<ProcessId, Child> children_;
    int signalFd_ = -1;
};

} // namespace tarnwick
