#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "interfaces/child_watcher.h"

class QObject;

namespace tarnwick {

// Watches each child through a pidfd, which becomes readable when the child
// ends, with a socket notifier on the event loop: nothing blocks, no signal
// handler is installed, and each child is reaped as soon as it ends. Where the
// kernel has no pidfds, the children are looked at twice a second instead.
class QtChildWatcher : public ChildWatcher {
public:
    QtChildWatcher();
    ~QtChildWatcher() override;

    void watch(ProcessId pid, std::function<void(const ChildEnd&)> ended) override;

    // Children still running (or ended and not yet seen by the event loop).
    std::size_t watching() const { return children_.size(); }

private:
    struct Child;
    void reapIfEnded(ProcessId pid);

    std::map<ProcessId, std::unique_ptr<Child>> children_;
    std::unique_ptr<QObject> poller_; // the fallback timer
};

} // namespace tarnwick
