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
    // A line that is a path names a batch file, blanks and all; any other line's
    // first word is "found" in the one search directory.
    std::string program = commandLine.front() == '/'
        ? commandLine
        : searchDirectory + "/" + commandLine.substr(0, commandLine.find(' '));
    return Launched{pid, program};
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
