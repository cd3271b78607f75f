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

} // namespace tarnwick
