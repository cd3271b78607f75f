#pragma once

#include "interfaces/launcher.h"

namespace tarnwick {

// Starts programs without a shell, detached from us: own session, /dev/null as
// standard input, our working directory and environment. Never waits for them and
// never leaves a zombie behind.
//
// An exclusive file is locked as dump_lock.h says; a parameter file is made as
// parameter_file.h says and reaches the program alone, never a batch file.
class PosixLauncher : public Launcher {
public:
    LaunchResult launch(const LaunchRequest& request) override;
};

} // namespace tarnwick
