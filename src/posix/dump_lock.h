#pragma once

#include <string>

#include "posix/descriptor.h"

namespace tarnwick {

// An exclusive file is guarded by a kernel lock (flock) on a hidden file beside
// it, ".<name>.lock". The started process inherits the locked descriptor and we
// close ours, so the lock lasts exactly as long as that process (and whatever it
// hands the descriptor to): nothing to poll, nothing to clean up, and every
// program of every user that writes into that folder sees it.

// ".<name>.lock" beside an already resolved path; when that name would be too
// long for the file system, ".tarnwick-<hash of the whole path>.lock" instead,
// so that every file can be locked.
std::string LockFileOf(const std::string& normalised);

// The lock file that guards `file`: its folder made absolute with symlinks
// resolved, so that every spelling of one file meets the same lock, and its own
// name as written, never a link's target.
std::string ExclusiveLockFileFor(const std::string& file);

enum class LockOutcome { Taken, InUse, NotPossible, Refused };

// Takes the lock without waiting; `fd` holds it when Taken.
// A folder that cannot hold the lock file (missing, read-only) cannot hold the
// dump either: the export then fails on its own and says so in its log, so the
// start is not refused for it (NotPossible). Anything else that keeps the lock
// from being taken is Refused, with `why` naming the lock file: a start without
// the lock could write a dump another export is still writing. The open never
// waits, whatever has been put in the lock file's place (a FIFO would).
LockOutcome LockExclusively(const std::string& lockFile, Fd& fd, std::string* why = nullptr);

} // namespace tarnwick
