#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace tarnwick {

// Processes whose parent we are, each with its state letter from /proc ('Z' for
// a zombie that nobody reaped).
inline std::map<long, char> ChildrenOfUs() {
    std::map<long, char> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // The command name in parentheses may itself hold blanks and parentheses.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        std::istringstream(line.substr(line.rfind(')') + 1)) >> state >> ppid;
        if (ppid == getpid())
            children[std::stol(line)] = state;
    }
    return children;
}

} // namespace tarnwick
