/*
 * Forks, lets the child run the probe and exit 0 for yes, and polls waitpid every 20 ms until the
 * child exits or the deadline passes. On timeout the child is killed and waited for, so it never
 * stays a zombie.
 */
#include "posix/child_probe.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

bool AnswersInChild(const std::function<bool()>& probe, std::chrono::milliseconds limit) {
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(probe() ? 0 : 1);
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            // The blocking wait collects the killed child.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        ::poll(nullptr, 0, 20);
    }
}

} // namespace tarnwick
