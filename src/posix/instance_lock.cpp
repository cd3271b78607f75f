#include "posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    // O_NONBLOCK: a FIFO planted there would otherwise hold the open for good.
    // O_EXCL first, to know whether the file is ours to hand over.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0600);
    if (fd_ >= 0)
        HandToFoldersOwner(lockFile_);
    else if (errno == EEXIST)
        fd_ = ::open(lockFile_.c_str(), O_RDWR | kFlags);
    if (fd_ < 0 && (errno == EROFS || errno == EACCES)) // a read-only home that once had a lock
        fd_ = ::open(lockFile_.c_str(), O_RDONLY | kFlags);
    if (fd_ < 0) {
        int error = errno;
        problem_ = lockFile_ + ": " + std::strerror(error);
        if (error == ELOOP)
            refuse("シンボリックリンクです");
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        refuse("通常のファイルではありません");
        ::close(fd_);
        fd_ = -1;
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

void InstanceLock::refuse(const std::string& reason) {
    state_ = State::Refused;
    problem_ = "ロックファイル " + lockFile_ + " を使えないため、起動しませんでした: " + reason;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tarnwick
