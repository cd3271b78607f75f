#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace tarnwick {

// Records every command line instead of starting it; can fail at the n-th launch.
// The "processes" it starts run until finish() says they ended.
class FakeLauncher : public Launcher {
public:
    struct Launch {
        std::string commandLine;
        WindowStyle style;
    };

    LaunchResult launch(const std::string& commandLine, WindowStyle style) override;
    bool isRunning(ProcessId pid) override { return running_.count(pid) > 0; }

    // 1-based: the n-th launch from now on fails with `error`; 0 never.
    void failAt(int n, ErrorInfo error);
    void finish(ProcessId pid) { running_.erase(pid); }
    void finishAll() { running_.clear(); }

    std::vector<std::string> commandLines() const;

    std::vector<Launch> launches;
    std::string searchDirectory = "/opt/oracle/bin";

private:
    int failAt_ = 0, count_ = 0;
    ErrorInfo error_;
    ProcessId nextPid_ = 1000;
    std::set<ProcessId> running_;
};

// The error a missing program gives on this platform.
ErrorInfo NotFoundError();

} // namespace tarnwick
