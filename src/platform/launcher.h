#pragma once

#include <string>
#include <variant>

#include "platform/error_info.h"

namespace tarnwick {

enum class WindowStyle { Normal, MinimizedFocus };

using ProcessId = long;

// A started process: its id, and the program file that runs in it as the search
// found it (what the journal names).
struct Launched {
    ProcessId pid = 0;
    std::string program;
};

// A launch gives the new process or the reason it could not be started.
using LaunchResult = std::variant<Launched, ErrorInfo>;

// Abstract so exports can be "started" in tests without real processes.
// The real implementation is PosixLauncher.
class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts the command line and returns at once; the process is never waited for.
    virtual LaunchResult launch(const std::string& commandLine, WindowStyle style) = 0;

    // Whether a process this launcher started has not ended yet.
    virtual bool isRunning(ProcessId pid) = 0;
};

} // namespace tarnwick
