#pragma once

#include <string>
#include <variant>
#include <vector>

#include "interfaces/error_info.h"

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

struct LaunchRequest {
    std::string commandLine;
    WindowStyle style = WindowStyle::MinimizedFocus;
    // A batch file's path may hold blanks: when the whole line names an existing
    // file, that file is started. Never for an export's line, where a file in the
    // working folder named like the line would run instead of the export utility.
    bool wholeLineMayNameAFile = false;
    // Words given to the program after those of the command line, each exactly as
    // it stands, blanks included: file paths that must not be split.
    std::vector<std::string> arguments;
    // The file the process writes. While a process started with it runs, any other
    // start with the same file, from this program or another one, fails with
    // FileInUseError; the process holds the lock itself, so it ends exactly when
    // the process does.
    std::string exclusiveFile;
    // The files the process creates are its user's only (umask 077): a dump holds
    // the whole schema. A default ACL on the folder still applies instead.
    bool privateFiles = false;
    // The process stays our child, so that how it ended can be learnt (through a
    // ChildWatcher, which also reaps it). Otherwise it is handed to the system at
    // once and never becomes a zombie of ours.
    bool staysOurChild = false;
};

// Abstract so exports can be "started" in tests without real processes.
// The real implementation is PosixLauncher.
class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts the command line and returns at once; the process is never waited for.
    virtual LaunchResult launch(const LaunchRequest& request) = 0;
};

} // namespace tarnwick
