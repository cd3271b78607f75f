#pragma once

#include <functional>
#include <map>

#include "interfaces/child_watcher.h"

namespace tarnwick {

// Children end when the test says so.
class FakeChildWatcher : public ChildWatcher {
public:
    void watch(ProcessId pid, std::function<void(const ChildEnd&)> ended) override { watched[pid] = std::move(ended); }

    // Plays the end of a watched child; false when nobody watches it.
    bool end(ProcessId pid, const ChildEnd& how) {
        auto found = watched.find(pid);
        if (found == watched.end())
            return false;
        auto ended = std::move(found->second);
        watched.erase(found);
        ended(how);
        return true;
    }

    std::map<ProcessId, std::function<void(const ChildEnd&)>> watched;
};

} // namespace tarnwick
