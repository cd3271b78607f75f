#include "posix/dump_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "posix/file_paths.h"
#include "posix/system_error.h"

namespace tarnwick {

namespace {

// FNV-1a: short, stable across builds and machines, so two Tarnwicks of any
// version name the same lock for a long path. Not a defence against anyone: a
// clash only makes two dumps share one lock.
std::string hashOf(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

} // namespace

std::string LockFileOf(const std::string& normalised) {
    std::size_t slash = normalised.rfind('/');
    std::string folder = normalised.substr(0, slash + 1);
    std::string name = "." + normalised.substr(slash + 1) + ".lock";
    if (name.size() > NAME_MAX)
        name = ".tarnwick-" + hashOf(normalised) + ".lock";
    return folder + name;
}

LockOutcome LockExclusively(const std::string& lockFile, Fd& fd, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        fd.reset();
        if (why)
            *why = "ロックファイル " + lockFile + " を使えません: " + reason;
        return LockOutcome::Refused;
    };
    // O_NOFOLLOW: a symlink planted in place of the lock file is not followed.
    // O_NONBLOCK: a FIFO planted there would otherwise hold the open for good.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd.reset(open(lockFile.c_str(), kFlags | O_CREAT, 0644));
    // In a sticky shared folder the kernel may refuse O_CREAT on a lock file
    // another member made (fs.protected_regular); opening it as it is works.
    if (fd.get() < 0 && errno == EACCES)
        fd.reset(open(lockFile.c_str(), kFlags));
    if (fd.get() < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == EROFS)
            return LockOutcome::NotPossible;
        return refuse(SystemMessage(error));
    }
    if (!MoveAboveStandardStreams(fd))
        return refuse(SystemMessage(errno));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0)
        return refuse(SystemMessage(errno));
    if (!S_ISREG(st.st_mode))
        return refuse("通常のファイルではありません");
    // Everyone who exports into this folder must be able to open the lock file,
    // whatever our umask: one nobody else can open would refuse their backups.
    if (st.st_uid == geteuid() && (st.st_mode & 0044) != 0044)
        fchmod(fd.get(), (st.st_mode & 07777) | 0044);
    // The export inherits this descriptor; it must see ordinary blocking reads.
    int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(SystemMessage(errno));
    int result;
    while ((result = flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return LockOutcome::Taken;
    if (errno == EWOULDBLOCK) {
        fd.reset();
        return LockOutcome::InUse;
    }
    return refuse(SystemMessage(errno));
}

std::string ExclusiveLockFileFor(const std::string& file) {
    return LockFileOf(PathWithResolvedFolder(file));
}

} // namespace tarnwick
