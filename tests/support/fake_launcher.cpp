#include "support/fake_launcher.h"

#include <cerrno>

namespace tarnwick {

LaunchResult FakeLauncher::launch(const std::string& commandLine, WindowStyle style) {
    launches.push_back({commandLine, style});
    if (++count_ == failAt_)
        return error_;
    // Like the real launcher: there is no program to start in an empty line.
    if (commandLine.empty())
        return NotFoundError();
    ProcessId pid = nextPid_++;
    running_.insert(pid);
    return pid;
}

void FakeLauncher::failAt(int n, ErrorInfo error) {
    failAt_ = n;
    count_ = 0;
    error_ = std::move(error);
}

std::vector<std::string> FakeLauncher::commandLines() const {
    std::vector<std::string> lines;
    for (const Launch& launch : launches)
        lines.push_back(launch.commandLine);
    return lines;
}

ErrorInfo NotFoundError() {
    return {ENOENT, "Tarnwick", "No such file or directory", "", 0};
}

} // namespace tarnwick
