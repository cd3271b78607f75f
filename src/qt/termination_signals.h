#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tarnwick {

// SIGTERM and SIGHUP (a logout or shutdown, "kill", a closed terminal) brought
// onto the event loop. A signal handler may do next to nothing safely, so ours
// only writes the signal's number into a pipe; a socket notifier on the loop
// reads it and calls `received`, where anything may be done.
//
// A SIGHUP that we were started with ignored ("nohup tarnwick") stays ignored:
// whoever started us asked for a program that outlives its terminal.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signal)> received);
    ~TerminationSignals();

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made: the signals keep their defaults.
    bool installed() const { return notifier_ != nullptr; }

private:
    void drain();

    std::function<void(int)> received_;
    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tarnwick
