#include "posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "posix/file_paths.h"

namespace tarnwick {

std::string InstanceLockFileFor(const std::string& settingsFile) {
    // "…/Tarnwick.conf/" names the same file. A settings file that is a symlink is
    // guarded where it really lives.
    std::filesystem::path file = std::filesystem::path(settingsFile).lexically_normal();
    if (!file.has_filename())
        file = file.parent_path();
    std::string real = ResolvedPath(file.string());
    if (real.empty() || real == "/")
        return {};
    return real + ".instance.lock";
}

InstanceLock::InstanceLock(const std::string& settingsFile) : lockFile_(InstanceLockFileFor(settingsFile)) {
    if (lockFile_.empty()) {
        problem_ = "no settings file to guard: \"" + settingsFile + "\"";
        return;
    }
    std::string folder = std::filesystem::path(lockFile_).parent_path().string();
    if (!MakePrivateFolders(folder)) {
        problem_ = folder + ": " + std::strerror(errno);
        return;
    }
    // O_NOFOLLOW: a symlink planted in place of the lock file is not followed.
    fd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EROFS || errno == EACCES)) // a read-only home that once had a lock
        fd_ = ::open(lockFile_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        problem_ = lockFile_ + ": " + std::strerror(errno);
        return;
    }
    int result;
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        state_ = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        state_ = State::HeldElsewhere;
    } else {
        problem_ = lockFile_ + ": " + std::strerror(errno);
    }
    ::close(fd_);
    fd_ = -1;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tarnwick
