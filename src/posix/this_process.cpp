/*
 * Holds the command line and settings file given at construction, and makes the settings file's
 * InstanceLock on the first previousInstanceRunning call. refusedStart reads that same lock, so it
 * reports a refusal only after that call. endProcess flushes stdio, then leaves through _exit,
 * running no destructors or atexit handlers.
 */
#include "posix/this_process.h"

#include <unistd.h>

#include <cstdio>

namespace tarnwick {

PosixProcess::PosixProcess(std::string commandLine, std::string settingsFile)
    : commandLine_(std::move(commandLine)), settingsFile_(std::move(settingsFile)) {}

bool PosixProcess::previousInstanceRunning() {
    // Later calls keep the first lock and answer false, whatever the first call found.
    if (lock_)
        return false;
    lock_ = std::make_unique<InstanceLock>(settingsFile_);
    switch (lock_->state()) {
    case InstanceLock::State::Held:
        return false;
    case InstanceLock::State::HeldElsewhere:
        return true;
    case InstanceLock::State::Refused:
        return false;
    case InstanceLock::State::Unavailable:
        std::fprintf(stderr, "tarnwick: cannot take the instance lock (%s); running without the one-instance check\n",
                     lock_->problem().c_str());
        return false;
    }
    return false;
}

std::optional<std::string> PosixProcess::refusedStart() {
    if (lock_ && lock_->state() == InstanceLock::State::Refused)
        return lock_->problem();
    return std::nullopt;
}

void PosixProcess::endProcess(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace tarnwick
