/*
 * Inspects, renames and removes dump files, and runs work while the dump's exclusive lock is held.
 * look() first checks the name itself with lstat, then opens whatever it leads to and reads a head
 * only from a plain file. underDumpLock maps the lock outcome onto Done, HeldElsewhere or
 * NotPossible.
 */
#include "posix/backup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "posix/descriptor.h"
#include "posix/dump_lock.h"

namespace tarnwick {

namespace {

// O_NONBLOCK: a FIFO put where a dump belongs would otherwise hold the
// window up until somebody writes into it. Anything but a plain file is then let go.
bool openPlainFile(const std::string& path, Fd& fd, struct stat& info) {
    fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A failed fstat or anything but a plain file closes the descriptor and reports failure.
    if (fd.get() >= 0 && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        fd.reset();
    return fd.get() >= 0;
}

std::string readAt(int fd, off_t from, std::size_t size) {
    std::string text(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        // pread at an explicit offset; EINTR is retried, and end of file or an error stops early,
        // e.g. a 10-byte file asked for 64 gives 10 bytes.
        ssize_t n = ::pread(fd, text.data() + done, size - done, from + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    text.resize(done);
    return text;
}

} // namespace

BackupFiles::Look PosixBackupFiles::look(const std::string& path, std::size_t headBytes) {
    Look look;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return look;
    look.exists = true;
    look.symlink = S_ISLNK(info.st_mode);
    // Owner and link count are those of the name itself, from lstat, not of a link's target.
    look.ours = info.st_uid == ::geteuid() && info.st_nlink == 1;
    Fd fd;
    // info is overwritten with the opened file's data, so a symlink to a plain file reports the
    // target's size.
    if (!openPlainFile(path, fd, info))
        return look;
    look.regular = true;
    look.size = std::uint64_t(info.st_size);
    look.head = readAt(fd.get(), 0, headBytes);
    return look;
}

int PosixBackupFiles::rename(const std::string& from, const std::string& to) {
    // 0 on success, otherwise the errno of the failure.
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixBackupFiles::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

BackupFiles::Locked PosixBackupFiles::underDumpLock(const std::string& dump, const std::function<void()>& work) {
    Fd lock;
    // The lock descriptor lives until this function returns, so work runs only while the lock is
    // held and only when it was taken.
    switch (LockExclusively(ExclusiveLockFileFor(dump), lock)) {
    case LockOutcome::Taken:
        work();
        return Locked::Done;
    case LockOutcome::InUse:
        return Locked::HeldElsewhere;
    case LockOutcome::NotPossible:
    case LockOutcome::Refused:
        break;
    }
    // Refused and NotPossible both end here.
    return Locked::NotPossible;
}

} // namespace tarnwick
