#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The settings folder holds the password and the lock; nobody else may create
// files in it.
bool makeFolder(const fs::path& folder, std::string& problem) {
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    if (!folder.has_parent_path() || folder.parent_path() == folder) {
        problem = folder.string() + ": " + std::strerror(ENOENT);
        return false;
    }
    if (!makeFolder(folder.parent_path(), problem))
        return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::string InstanceLockFileFor(const std::string& settingsFile) {
    std::error_code error;
    fs::path file = fs::absolute(fs::path(settingsFile), error).lexically_normal();
    if (error || !file.has_relative_path())
        return {};
    if (!file.has_filename()) // "…/Tarnwick.conf/" names the same file
        file = file.parent_path();
    // A settings file that is a symlink is guarded where it really lives; one that
    // does not exist yet is named through its folder's real path.
    fs::path real = fs::canonical(file, error);
    if (error)
        real = fs::weakly_canonical(file, error);
    if (error)
        real = file;
    return real.string() + ".instance.lock";
}

InstanceLock::InstanceLock(const std::string& settingsFile) : lockFile_(InstanceLockFileFor(settingsFile)) {
    if (lockFile_.empty()) {
        problem_ = "no settings file to guard: \"" + settingsFile + "\"";
        return;
    }
    if (!makeFolder(fs::path(lockFile_).parent_path(), problem_))
        return;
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
