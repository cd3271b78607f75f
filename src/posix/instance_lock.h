#pragma once

#include <string>

namespace tarnwick {

// One running Tarnwick per settings file. The lock is a kernel lock (flock) on a
// file beside the settings file, in a folder only the user can write to: no other
// user can take it, and the kernel drops it when the holder dies, so a killed
// instance never blocks the next start.
class InstanceLock {
public:
    // Unavailable: no lock can be made at all (a read-only home); Refused: the
    // lock file's name holds something that is no lock file (a FIFO, a link),
    // put there to stop or to fool us.
    enum class State { Held, HeldElsewhere, Unavailable, Refused };

    // Takes the lock that guards `settingsFile`. Every spelling of the file's path
    // (a symlink, a trailing slash, "..") leads to the same lock.
    explicit InstanceLock(const std::string& settingsFile);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // The lock file, and for Unavailable and Refused the reason it could not be used.
    const std::string& lockFile() const { return lockFile_; }
    const std::string& problem() const { return problem_; }

private:
    void refuse(const std::string& reason);

    State state_ = State::Unavailable;
    int fd_ = -1;
    std::string lockFile_;
    std::string problem_;
};

// The lock file that guards a settings file: "<real path of the file>.instance.lock".
std::string InstanceLockFileFor(const std::string& settingsFile);

} // namespace tarnwick
