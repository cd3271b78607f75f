#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// What start-up and the close sequence need to know about, and do to, this
// process. Abstract so that ending the program can be observed in tests.
// The real implementation is PosixProcess.
class ProcessFacts {
public:
    virtual ~ProcessFacts() = default;
    // The arguments after the program name, joined by single blanks.
    virtual std::string commandLine() = 0;
    // Whether another instance of the program runs for this user.
    virtual bool previousInstanceRunning() = 0;
    // Why the program must not start although no other instance runs (the
    // instance lock's file is something planted there); nullopt to go on.
    // Asked after previousInstanceRunning().
    virtual std::optional<std::string> refusedStart() { return std::nullopt; }
    // Ends the process at once: no window handler or timer runs afterwards.
    virtual void endProcess(int status) = 0;
};

} // namespace tarnwick
