#pragma once

#include <optional>
#include <string>

#include "interfaces/process_facts.h"

namespace tarnwick {

// Records the end of the process instead of ending it; the code under test must
// do nothing further once it asked to end.
class FakeProcess : public ProcessFacts {
public:
    std::string commandLine() override { return arguments; }
    bool previousInstanceRunning() override { return otherInstance; }
    void endProcess(int status) override {
        if (!endedWith)
            endedWith = status;
        ++endCalls;
    }

    std::string arguments;
    bool otherInstance = false;
    std::optional<int> endedWith;
    int endCalls = 0;
};

} // namespace tarnwick
