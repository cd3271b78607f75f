/*
 * Collects how each followed launch ended, then turns that into the exit status. launchEnded
 * writes one error line for each launch that did not succeed, and it records plain failures in
 * failed_. exitStatus reads failed_ only after waitForAll has returned, which is after every
 * launch's end has been reported.
 */
#include "core/waited_run.h"


namespace tarnwick {
namespace {

// As the user knows it: AfterBackup is the settings key they wrote.
std::string_view WhatItIs(LaunchKind kind) {
    // Gives "AfterBackup program" for AfterBackup; every other kind uses KindName.
    return kind == LaunchKind::AfterBackup ? "AfterBackup program" : KindName(kind);
}

} // namespace

// A number outside these cases falls through to its digits, so 10 gives "signal 10".
std::string SignalName(int signal) {
    // The numbers Linux gives these on every architecture we build for.
    switch (signal) {
    case 1: return "SIGHUP";
    case 2: return "SIGINT";
    case 3: return "SIGQUIT";
    case 4: return "SIGILL";
    case 6: return "SIGABRT";
    case 7: return "SIGBUS";
    case 8: return "SIGFPE";
    case 9: return "SIGKILL";
    case 11: return "SIGSEGV";
    case 13: return "SIGPIPE";
    case 14: return "SIGALRM";
    case 15: return "SIGTERM";
    case 24: return "SIGXCPU";
    case 25: return "SIGXFSZ";
    }
    return "signal " + std::to_string(signal);
}

void WaitedRun::launchEnded(const FollowedExport& run, const RunOutcome& outcome) {
    // A clean success writes nothing.
    if (outcome.result == LaunchOutcome::Success)
        return;
    // Only Failed sets failed_; an outcome that ended with warnings still gets a line but keeps
    // the exit status at 0.
    if (outcome.result == LaunchOutcome::Failed)
        failed_ = true;
    const LaunchSubject& subject = run.subject;
    bool isExport = subject.kind == LaunchKind::Export;
    std::string line = "tarnwick: ";
    line += isExport ? "export " + subject.dumpFile : std::string(WhatItIs(subject.kind)) + " " + subject.program;
    // With no end, the launch was never started.
    if (!outcome.end) {
        // An export that could not be started has had its error report already.
        if (isExport)
            return;
        // The unstarted program's line carries dumpFinding as its reason.
        errors_ << line << " could not be started: " << outcome.dumpFinding << '\n' << std::flush;
        return;
    }
    const ChildEnd& end = *outcome.end;
    line += outcome.result == LaunchOutcome::Failed ? " failed: " : " ended with warnings: ";
    // When signalled, code is the signal's number, so 9 gives "killed by SIGKILL (9)".
    if (end.signalled)
        line += "killed by " + SignalName(end.code) + " (" + std::to_string(end.code) + ")";
    else if (end.code < 0)
        line += "exit status unknown";
    else
        line += "exit status " + std::to_string(end.code);
    if (isExport) {
        // The verdict and the dump finding are added only for an export.
        line += outcome.verdict.line.empty() ? "; no verdict in its log" : "; " + outcome.verdict.line;
        if (!outcome.dumpFinding.empty())
            line += "; " + outcome.dumpFinding;
    }
    if (!outcome.warning.empty())
        line += "; " + outcome.warning;
    errors_ << line << '\n' << std::flush;
}

int WaitedRun::exitStatus(bool started) {
    // Waits first, so that every launchEnded call has set failed_ before it is read below.
    int signal = waiter_.waitForAll();
    if (signal != 0) {
        errors_ << "tarnwick: stopped by " << SignalName(signal)
                << " while waiting; it was passed on to the export and the batch file\n"
                << std::flush;
    }
    // Any stop signal gives kExitFailed even if everything started well: started true, no failure
    // and signal 15 still give 1.
    return started && !failed_ && signal == 0 ? kExitOk : kExitFailed;
}

} // namespace tarnwick
