#pragma once

#include <functional>

#include "interfaces/launcher.h"

namespace tarnwick {

// How a process we started ended.
struct ChildEnd {
    bool signalled = false; // ended by a signal rather than by exiting
    int code = 0;           // the exit status, or the signal's number
    double seconds = 0;     // from being watched (its start) to its end
};

// Learns, without waiting, when a process that stayed our child ends, and reaps
// it. Abstract so that the end of an export can be played in tests; the real
// implementation is QtChildWatcher.
class ChildWatcher {
public:
    virtual ~ChildWatcher() = default;
    // `ended` runs once, on the event loop, after the process has been reaped.
    virtual void watch(ProcessId pid, std::function<void(const ChildEnd&)> ended) = 0;
};

// A watcher for a run that has nothing to do but wait: the unattended run that
// follows its export to the end. Abstract so that the wait can be played in
// tests; the real implementation is WaitingChildWatcher.
class ChildWaiter : public ChildWatcher {
public:
    // Blocks until every watched child has ended and its `ended` has run. A stop
    // signal that arrives meanwhile (SIGTERM, SIGINT, SIGHUP) is passed on to
    // each child's process group, and the wait goes on until they have ended.
    // Returns the number of the first such signal, 0 when none came.
    virtual int waitForAll() = 0;
};

} // namespace tarnwick
