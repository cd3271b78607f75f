#include "support/fake_launcher.h"

#include <cerrno>
#include <filesystem>
#include "core/errors.h"

namespace tarnwick {

LaunchResult FakeLauncher::launch(const LaunchRequest& request) {
    launches.push_back(request);
    bool failsNow = ++count_ == failAt_;
    // Like the real launcher: there is no program to start in an empty line.
    if (request.commandLine.empty())
        return NotFoundError();
    std::string exclusive;
    if (!request.exclusiveFile.empty()) {
        exclusive = std::filesystem::path(request.exclusiveFile).lexically_normal().string();
        for (const auto& [pid, file] : running_) {
            if (file == exclusive)
                return FileInUseError(exclusive, exclusive + ".lock");
        }
    }
    if (!exclusive.empty() && request.whileLocked)
        request.whileLocked();
    // As a program that was found but could not be started.
    if (failsNow)
        return error_;
    ProcessId pid = nextPid_++;
    running_[pid] = exclusive;
    // A line that is a path names a batch file, blanks and all; any other line's
    // first word is "found" in the one search directory.
    const std::string& line = request.commandLine;
    std::string program = line.front() == '/' ? line : searchDirectory + "/" + line.substr(0, line.find(' '));
    return Launched{pid, program, sharedFolders};
}

void FakeLauncher::failAt(int n, ErrorInfo error) {
    failAt_ = n;
    count_ = 0;
    error_ = std::move(error);
}

std::vector<std::string> FakeLauncher::commandLines() const {
    std::vector<std::string> lines;
    for (const LaunchRequest& launch : launches)
        lines.push_back(launch.commandLine);
    return lines;
}

ErrorInfo NotFoundError() {
    return {ENOENT, "Tarnwick", "No such file or directory", "", 0};
}

} // namespace tarnwick
