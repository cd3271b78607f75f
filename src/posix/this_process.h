#pragma once

#include <memory>
#include <string>

#include "posix/instance_lock.h"
#include "interfaces/process_facts.h"

namespace tarnwick {

class PosixProcess : public ProcessFacts {
public:
    // `commandLine`: the arguments that are no option, joined by single blanks.
    // `settingsFile`: the file this instance works on; one instance per file.
    PosixProcess(std::string commandLine, std::string settingsFile);

    std::string commandLine() override { return commandLine_; }
    // Takes the instance lock of the settings file. When the lock cannot be made
    // at all (a read-only home), the user is not locked out of the backup: the
    // program runs and says so on standard error.
    bool previousInstanceRunning() override;
    std::optional<std::string> refusedStart() override;
    void endProcess(int status) override;

private:
    std::string commandLine_;
    std::string settingsFile_;
    std::unique_ptr<InstanceLock> lock_;
};

} // namespace tarnwick
