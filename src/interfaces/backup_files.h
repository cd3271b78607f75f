#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// The dump an export leaves and the lock that guards it while an export writes
// it (the log is read through LogReader). Abstract so that the end of a backup can be
// played in tests without a disk; the real implementation is PosixBackupFiles.
class BackupFiles {
public:
    struct Look {
        bool exists = false;  // something has that name, even a dangling symlink
        bool symlink = false; // the name itself is a symlink
        bool regular = false; // a plain file, symlinks followed
        bool ours = false;    // the name itself is ours alone: our user's, one link
        std::uint64_t size = 0;
        std::string head;     // its first bytes, as many as asked for and as it has
    };

    enum class Locked { Done, HeldElsewhere, NotPossible };

    virtual ~BackupFiles() = default;

    // Never waits: a FIFO or a device in place of a file is reported, not opened for good.
    virtual Look look(const std::string& path, std::size_t headBytes) = 0;
    // 0, or the errno of the failure. A rename replaces what `to` names.
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& path) = 0;
    // Runs `work` while holding the lock that every export of `dump` holds while it
    // runs, from this program or another one. `work` is not run unless Done.
    virtual Locked underDumpLock(const std::string& dump, const std::function<void()>& work) = 0;
};

} // namespace tarnwick
