#pragma once

#include <map>
#include <string>
#include <vector>

#include "interfaces/launcher.h"

namespace tarnwick {

// Records every launch instead of starting it; can fail at the n-th launch.
// The "processes" it starts run until finish() says they ended, and hold their
// exclusive file until then; what is to be done while it is locked is done
// before every launch that takes it, also the n-th that fails.
class FakeLauncher : public Launcher {
public:
    LaunchResult launch(const LaunchRequest& request) override;

    // 1-based: the n-th launch from now on fails with `error`; 0 never.
    void failAt(int n, ErrorInfo error);
    void finish(ProcessId pid) { running_.erase(pid); }
    void finishAll() { running_.clear(); }
    bool isRunning(ProcessId pid) const { return running_.count(pid) > 0; }

    std::vector<std::string> commandLines() const;

    std::vector<LaunchRequest> launches;
    std::string searchDirectory = "/opt/oracle/bin";
    // What every started process is said to write into: group-writable folders.
    std::vector<std::string> sharedFolders;

private:
    int failAt_ = 0, count_ = 0;
    ErrorInfo error_;
    ProcessId nextPid_ = 1000;
    std::map<ProcessId, std::string> running_; // pid -> exclusive file it holds
};

// The error a missing program gives on this platform.
ErrorInfo NotFoundError();

} // namespace tarnwick
