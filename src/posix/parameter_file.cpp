/*
 * Makes an anonymous memory file, makes it owner-read-only, writes the text and then seals it
 * against change; InheritedFileName gives the /proc name under which a child holding the
 * descriptor reopens it.
 */
#include "posix/parameter_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

namespace {

int writeAndSeal(int fd, std::string_view text) {
    if (fchmod(fd, S_IRUSR) != 0)
        return errno;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += std::size_t(n);
    }
    // Sealed only after writing, since the write seal would refuse the text itself; F_SEAL_SEAL
    // stops any further seal from being added.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return errno;
    return 0;
}

} // namespace

int MakeSealedFile(std::string_view text, Fd& fd) {
    fd.reset(memfd_create("tarnwick-parameters", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    int error = fd.get() < 0 || !MoveAboveStandardStreams(fd) ? errno : writeAndSeal(fd.get(), text);
    if (error != 0)
        fd.reset();
    return error;
}

std::string InheritedFileName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

} // namespace tarnwick
