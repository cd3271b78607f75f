#pragma once

#include <string>

#include "posix/descriptor.h"

namespace tarnwick {

// An exclusive file is guarded by a kernel lock (flock) on a hidden file beside
// it, ".<name>.lock". The started process inherits the locked descriptor and we
// close ours, so the lock lasts exactly as long as that process (and whatever it
// hands the descriptor to): nothing to poll, nothing to clean up, and every
// program of every user that writes into that folder sees it.

// ".<name>.lock" beside an already resolved path.
std::string LockFileOf(const std::string& normalised);

// The lock file that guards `file`, after making its path absolute and resolving
// symlinks, so that every spelling of one file meets the same lock.
std::string ExclusiveLockFileFor(const std::string& file);

enum class LockOutcome { Taken, InUse, NotPossible };

// Takes the lock without waiting; `fd` holds it when Taken. NotPossible where the
// lock file cannot be made; the launcher has already refused a folder that is
// missing or that we may not write into.
LockOutcome LockExclusively(const std::string& lockFile, Fd& fd);

} // namespace tarnwick
