#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/launcher.h"

namespace tarnwick {

// Starts programs without a shell, detached from us: own session, /dev/null as
// standard input, our working directory and environment. Never waits for them and
// never leaves a zombie behind.
class PosixLauncher : public Launcher {
public:
    LaunchResult launch(const std::string& commandLine, WindowStyle style) override;
    bool isRunning(ProcessId pid) override;

private:
    // Start time (clock ticks after boot) of each process we started, so that a
    // pid the system has since handed to another process is not taken for ours.
    std::map<ProcessId, unsigned long long> startTimes_;
};

// The program a command word names: a word with '/' is a path; otherwise the
// directories of `pathVariable` are searched for an executable file of exactly that
// name, then, in a second pass, for one whose name matches ignoring ASCII case.
std::optional<std::string> FindProgram(const std::string& word, const std::string& pathVariable);

} // namespace tarnwick
