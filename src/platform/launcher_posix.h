#pragma once

#include <optional>
#include <string>

#include "platform/launcher.h"

namespace tarnwick {

// Starts programs without a shell, detached from us: own session, /dev/null as
// standard input, our working directory and environment. Never waits for them and
// never leaves a zombie behind.
//
// An exclusive file is guarded by a kernel lock (flock) on a hidden file beside
// it, ".<name>.lock". The started process inherits the locked descriptor and we
// close ours, so the lock lasts exactly as long as that process (and whatever it
// hands the descriptor to): nothing to poll, nothing to clean up, and every
// program of every user that writes into that folder sees it.
class PosixLauncher : public Launcher {
public:
    LaunchResult launch(const LaunchRequest& request) override;
};

// The lock file that guards `file`, after making its path absolute and resolving
// symlinks, so that every spelling of one file meets the same lock.
std::string ExclusiveLockFileFor(const std::string& file);

// The program a command word names: a word with '/' is a path; otherwise the
// directories of `pathVariable` are searched for an executable file of exactly that
// name, then, in a second pass, for one whose name matches ignoring ASCII case.
std::optional<std::string> FindProgram(const std::string& word, const std::string& pathVariable);

} // namespace tarnwick
