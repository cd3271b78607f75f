#include "posix/dump_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "posix/file_paths.h"

namespace tarnwick {

std::string LockFileOf(const std::string& normalised) {
    std::size_t slash = normalised.rfind('/');
    return normalised.substr(0, slash + 1) + "." + normalised.substr(slash + 1) + ".lock";
}

LockOutcome LockExclusively(const std::string& lockFile, Fd& fd) {
    // O_NOFOLLOW: a symlink planted in place of the lock file is not followed.
    fd.reset(open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0 || !MoveAboveStandardStreams(fd)) {
        fd.reset();
        return LockOutcome::NotPossible;
    }
    int result;
    while ((result = flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return LockOutcome::Taken;
    LockOutcome outcome = errno == EWOULDBLOCK ? LockOutcome::InUse : LockOutcome::NotPossible;
    fd.reset();
    return outcome;
}

std::string ExclusiveLockFileFor(const std::string& file) {
    return LockFileOf(ResolvedPath(file));
}

} // namespace tarnwick
