/*
 * Moves owned descriptors off 0-2 by duplicating them to the lowest free number from 3 up,
 * close-on-exec.
 */
#include "posix/descriptor.h"

#include <fcntl.h>

namespace tarnwick {

bool MoveAboveStandardStreams(Fd& fd) {
    if (fd.get() > 2)
        return true;
    int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    // reset closes the original low descriptor.
    fd.reset(moved);
    return true;
}

bool MakePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    // If a move fails, both ends stay owned and are closed by their Fd objects.
    return MoveAboveStandardStreams(readEnd) && MoveAboveStandardStreams(writeEnd);
}

} // namespace tarnwick
