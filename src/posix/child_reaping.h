#pragma once

#include <chrono>
#include <optional>

#include "interfaces/child_watcher.h"

namespace tarnwick {

// A descriptor that becomes readable when the child ends; -1 (errno set) on
// kernels without pidfd_open, where the watchers fall back to polling.
int OpenPidfd(ProcessId pid);

// Reaps the child if it has ended, without waiting. Nothing while it still runs.
// A child someone else reaped (SIGCHLD ignored after all) ends with code -1:
// how it ended is lost.
std::optional<ChildEnd> ReapIfEnded(ProcessId pid, std::chrono::steady_clock::time_point started);

} // namespace tarnwick
