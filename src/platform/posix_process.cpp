/*
 * Gives the process its command line as one blank-joined string, tells whether another instance of
 * the same user is running, and ends the process. The first successful bind keeps its socket in
 * instanceSocket_ until the destructor closes it, so later calls report false without binding
 * again.
 */
#include "platform/posix_process.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace tarnwick {

std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

PosixProcess::PosixProcess(int argc, char** argv) : commandLine_(JoinArguments(argc, argv)) {}

PosixProcess::~PosixProcess() {
    if (instanceSocket_ >= 0)
        ::close(instanceSocket_);
}

bool PosixProcess::previousInstanceRunning() {
    if (instanceSocket_ >= 0)
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false; // cannot tell: do not lock the user out
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One name per user id, e.g. uid 1000 gives "Tarnwick-instance-1000", so different users never
    // see each other's instance.
    std::string name = "Tarnwick-instance-" + std::to_string(::getuid());
    // A leading NUL byte puts the name in the abstract namespace: no file to clean up.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length covers the leading NUL and the name bytes only, with no terminator, because
    // abstract names are compared on exactly these bytes.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        instanceSocket_ = fd;
        return false;
    }
    int error = errno;
    ::close(fd);
    // Only EADDRINUSE counts as another holder; any other bind failure reports no instance.
    return error == EADDRINUSE;
}

void PosixProcess::endProcess(int status) {
    // Flushes every stdio stream because _exit skips that.
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace tarnwick
