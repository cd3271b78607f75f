#pragma once

#include <string>
#include <vector>

#include "platform/process_facts.h"

namespace tarnwick {

class PosixProcess : public ProcessFacts {
public:
    PosixProcess(int argc, char** argv);
    ~PosixProcess() override;

    std::string commandLine() override { return commandLine_; }
    // One instance per user: the first one holds an abstract local socket named
    // after the user id. The kernel frees it with the process, so a killed
    // instance never blocks the next start, and a cron job sees the desktop's
    // instance whatever its environment.
    bool previousInstanceRunning() override;
    void endProcess(int status) override;

private:
    std::string commandLine_;
    int instanceSocket_ = -1;
};

// The program's arguments joined by single blanks.
std::string JoinArguments(int argc, char** argv);

} // namespace tarnwick
