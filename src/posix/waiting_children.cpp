#include "posix/waiting_children.h"

#include "posix/child_reaping.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tarnwick {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kPollingMs = 200;

void passOn(ProcessId pid, int signal) {
    // Each child leads a session and process group of its own: the signal
    // reaches whatever it started too, as it would from a terminal.
    if (::kill(-pid_t(pid), signal) != 0)
        ::kill(pid_t(pid), signal);
}

} // namespace

sigset_t BlockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaddset(&set, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

WaitingChildWatcher::WaitingChildWatcher(const sigset_t& stopSignals)
    : signalFd_(::signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC)) {
    // Blocked signals that nobody reads would make us unstoppable: without a
    // signalfd they take their default action again, as without --wait.
    if (signalFd_ < 0)
        ::pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
}

WaitingChildWatcher::~WaitingChildWatcher() {
    for (auto& [pid, child] : children_) {
        if (child.pidfd >= 0)
            ::close(child.pidfd);
    }
    if (signalFd_ >= 0)
        ::close(signalFd_);
}

void WaitingChildWatcher::watch(ProcessId pid, std::function<void(const ChildEnd&)> ended) {
    Child child;
    child.ended = std::move(ended);
    child.started = std::chrono::steady_clock::now();
    // A child that has already ended is a zombie until reaped: its pidfd opens.
    child.pidfd = OpenPidfd(pid);
    children_[pid] = std::move(child);
}

int WaitingChildWatcher::passOnSignals() {
    int first = 0;
    signalfd_siginfo info {};
    while (::read(signalFd_, &info, sizeof info) == ssize_t(sizeof info)) {
        int signal = int(info.ssi_signo);
        if (first == 0)
            first = signal;
        for (const auto& entry : children_)
            passOn(entry.first, signal);
    }
    return first;
}

void WaitingChildWatcher::reapIfEnded(ProcessId pid) {
    auto found = children_.find(pid);
    if (found == children_.end())
        return;
    std::optional<ChildEnd> end = ReapIfEnded(pid, found->second.started);
    if (!end)
        return;
    Child child = std::move(found->second);
    children_.erase(found);
    if (child.pidfd >= 0)
        ::close(child.pidfd);
    child.ended(*end);
}

int WaitingChildWatcher::waitForAll() {
    int firstSignal = 0;
    while (!children_.empty()) {
        std::vector<pollfd> fds;
        if (signalFd_ >= 0)
            fds.push_back({signalFd_, POLLIN, 0});
        bool polling = false;
        for (const auto& entry : children_) {
            if (entry.second.pidfd >= 0)
                fds.push_back({entry.second.pidfd, POLLIN, 0});
            else
                polling = true;
        }
        int ready = ::poll(fds.data(), nfds_t(fds.size()), polling ? kPollingMs : -1);
        if (ready < 0 && errno != EINTR)
            ::poll(nullptr, 0, kPollingMs); // never a busy loop, whatever went wrong
        if (signalFd_ >= 0) {
            int signal = passOnSignals();
            if (firstSignal == 0)
                firstSignal = signal;
        }
        std::vector<ProcessId> pids;
        for (const auto& entry : children_)
            pids.push_back(entry.first);
        for (ProcessId pid : pids)
            reapIfEnded(pid);
    }
    return firstSignal;
}

} // namespace tarnwick
