/*
 * Opens a pidfd through the raw system call where the headers define it, and reaps an ended child
 * without blocking, reporting its exit code or signal and the seconds since it started.
 */
#include "posix/child_reaping.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

int OpenPidfd(ProcessId pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

std::optional<ChildEnd> ReapIfEnded(ProcessId pid, std::chrono::steady_clock::time_point started) {
    int status = 0;
    pid_t reaped;
    // Retried on EINTR; 0 means the child still runs.
    while ((reaped = ::waitpid(pid_t(pid), &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped == 0)
        return std::nullopt;
    ChildEnd end;
    if (reaped > 0) {
        end.signalled = WIFSIGNALED(status);
        // Signal number when signalled, exit status otherwise, e.g. a child killed by SIGKILL
        // gives signalled true and code 9.
        end.code = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    } else {
        // A failure other than EINTR, e.g. ECHILD, lands here.
        end.signalled = false;
        end.code = -1;
    }
    // Measured to when the end was noticed, not to the exit itself.
    end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return end;
}

} // namespace tarnwick
