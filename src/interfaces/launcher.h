#pragma once

#include <functional>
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
    // Folders the process writes into that the members of their group can
    // rename names in (group-writable, no sticky bit): allowed, as a team's
    // shared backup folder is, but worth a line in the journal.
    std::vector<std::string> sharedFolders;
};

// A launch gives the new process or the reason it could not be started.
using LaunchResult = std::variant<Launched, ErrorInfo>;

struct LaunchRequest {
    std::string commandLine;
    WindowStyle style = WindowStyle::MinimizedFocus;
    // A batch file's path may hold blanks: when the whole line is a path (it has
    // a '/') to an existing file, that file is started. Never for an export's
    // line, where a file in the working folder named like the line would run
    // instead of the export utility.
    bool wholeLineMayNameAFile = false;
    // Words given to the program after those of the command line, each exactly as
    // it stands, blanks included: file paths that must not be split.
    std::vector<std::string> arguments;
    // The program decides what runs as us, so it must be a file only we (or
    // root) can change, in folders only we (or root) can change: a batch file.
    // The export utilities belong to Oracle's installation and are exempt.
    bool ourProgramOnly = false;
    // The file the process writes. While a process started with it runs, any other
    // start with the same file, from this program or another one, fails with
    // FileInUseError; the process holds the lock itself, so it ends exactly when
    // the process does.
    std::string exclusiveFile;
    // The folder the process writes its output into. A folder that is missing or
    // that we may not write into refuses the launch, naming the folder.
    std::string outputFolder;
    // Runs while the exclusive file's lock is held, just before the process is
    // started and after the names it writes were looked at, so that nothing else
    // touches that file in between. Not run when the lock could not be taken,
    // when the program was not found, nor when the start was refused.
    std::function<void()> whileLocked;
    // Another file the process writes (the export's log), as an absolute path.
    // Just before the start, under the exclusive file's lock, both names are
    // looked at without following them: anything but an absent name or a plain
    // file of ours with one link is refused, and so is a folder on their way that
    // anyone may rename names in.
    std::string alsoWrites;
    // The files the process creates are its user's only (umask 077): a dump holds
    // the whole schema. A default ACL on the folder still applies instead.
    bool privateFiles = false;
    // Parameters for the program's eyes only, such as a password: when not empty,
    // they are put into a file that exists nowhere in the file system and that no
    // other user can open, which the program inherits as a descriptor and is told
    // of by "PARFILE=<its name>", inserted as its first argument. Each open of that
    // name reads the text from its start; the file ends with the program.
    std::string parameterFile;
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
