#pragma once

#include <unistd.h>

namespace tarnwick {

// Owns one file descriptor and closes it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Our own descriptors must sit above 0-2: if our standard streams are closed, a pipe
// landing on fd 1 would become the child's standard output.
bool MoveAboveStandardStreams(Fd& fd);

// A close-on-exec pipe whose ends both sit above the standard streams.
bool MakePipe(Fd& readEnd, Fd& writeEnd);

} // namespace tarnwick
