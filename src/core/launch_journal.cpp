/*
 * Builds the journal entries for each stage of a launch: started, refused, failed, warned and
 * ended, plus notes on shared folders, visible passwords and dump-file events. Each launch entry
 * starts from entryAbout, so it carries trigger, program and dump in that order. Its event is the
 * kind's name followed by what happened, for example "export started" or "batch file ended". Extra
 * fields follow in the order they are appended, and JournalLine keeps that order.
 */
#include "core/launch_journal.h"

#include <cstdio>

namespace tarnwick {

namespace {

// Each caller chooses the priority. All three fields are written even when program or dump is
// empty, and JournalLine then renders an empty one as "".
JournalEntry entryAbout(const LaunchSubject& subject, JournalPriority priority, std::string_view what) {
    JournalEntry entry;
    entry.priority = priority;
    entry.event = std::string(KindName(subject.kind)) + " " + std::string(what);
    entry.fields = {
        {"trigger", std::string(TriggerName(subject.trigger))},
        {"program", subject.program},
        {"dump", subject.dumpFile},
    };
    return entry;
}

// error holds the number as decimal text and message holds the description, both after the
// subject's fields.
void addError(JournalEntry& entry, const ErrorInfo& error) {
    entry.fields.emplace_back("error", std::to_string(error.number));
    entry.fields.emplace_back("message", error.description);
}

} // namespace

std::string_view KindName(LaunchKind kind) {
    switch (kind) {
    case LaunchKind::Export: return "export";
    case LaunchKind::BatchFile: return "batch file";
    case LaunchKind::AfterBackup: return "after-backup";
    }
    // Reached only for a value that no case names, such as one cast from an integer.
    return "program";
}

std::string_view TriggerName(Trigger trigger) {
    switch (trigger) {
    case Trigger::Button: return "button";
    case Trigger::Daily: return "daily";
    case Trigger::WeekRotation: return "week-rotation";
    case Trigger::Unattended: return "unattended";
    }
    return "unknown";
}

JournalEntry LaunchStarted(const LaunchSubject& subject, ProcessId pid) {
    JournalEntry entry = entryAbout(subject, JournalPriority::Info, "started");
    entry.fields.emplace_back("pid", std::to_string(pid));
    return entry;
}

JournalEntry LaunchRefused(const LaunchSubject& subject, const ErrorInfo& reason) {
    JournalEntry entry = entryAbout(subject, JournalPriority::Warning, "refused");
    addError(entry, reason);
    return entry;
}

JournalEntry LaunchFailed(const LaunchSubject& subject, const ErrorInfo& error) {
    JournalEntry entry = entryAbout(subject, JournalPriority::Error, "failed");
    addError(entry, error);
    return entry;
}

JournalEntry LaunchWarned(const LaunchSubject& subject, ProcessId pid) {
    JournalEntry entry = entryAbout(subject, JournalPriority::Warning, "warning");
    entry.fields.emplace_back("pid", std::to_string(pid));
    entry.fields.emplace_back("warning", subject.warning);
    return entry;
}

JournalEntry SharedFolderNoted(const LaunchSubject& subject, const std::string& folder) {
    JournalEntry entry = entryAbout(subject, JournalPriority::Warning, "writes into a group-writable folder without the sticky bit");
    entry.fields.emplace_back("folder", folder);
    entry.fields.emplace_back("advice", "chmod 3770 (set-group-id and sticky) keeps members from replacing each other's files");
    return entry;
}

JournalEntry PasswordVisible(const LaunchSubject& subject, ProcessId pid, const std::string& reason) {
    JournalEntry entry = entryAbout(subject, JournalPriority::Warning, "password visible to other users");
    entry.fields.emplace_back("pid", std::to_string(pid));
    entry.fields.emplace_back("reason", reason);
    return entry;
}

std::string_view OutcomeName(LaunchOutcome outcome) {
    switch (outcome) {
    case LaunchOutcome::Success: return "success";
    case LaunchOutcome::Warnings: return "warnings";
    case LaunchOutcome::Failed: return "failed";
    }
    // An outcome no case names is journalled as failed, never as a success.
    return "failed";
}

JournalEntry LaunchEnded(const LaunchSubject& subject, ProcessId pid, const RunOutcome& outcome) {
    JournalPriority priority = outcome.result == LaunchOutcome::Failed     ? JournalPriority::Error
                               : outcome.result == LaunchOutcome::Warnings ? JournalPriority::Warning
                                                                           : JournalPriority::Info;
    JournalEntry entry = entryAbout(subject, priority, "ended");
    // A run without an end is journalled with a default-constructed ChildEnd's code and seconds.
    ChildEnd end = outcome.end.value_or(ChildEnd{});
    entry.fields.emplace_back("pid", std::to_string(pid));
    // A signalled end writes signal=N and any other end writes status=N, so the two never appear
    // together.
    if (end.signalled)
        entry.fields.emplace_back("signal", std::to_string(end.code));
    else
        entry.fields.emplace_back("status", std::to_string(end.code));
    if (subject.kind == LaunchKind::Export) {
        // When the log held only messages, verdict is written empty and the message goes under
        // last-message instead. This way verdict only ever holds a real verdict line, or nothing.
        bool messageOnly = outcome.verdict.kind == ExportVerdict::Kind::MessagesOnly;
        entry.fields.emplace_back("verdict", messageOnly ? std::string() : outcome.verdict.line);
        if (messageOnly)
            entry.fields.emplace_back("last-message", outcome.verdict.line);
        if (!outcome.dumpFinding.empty())
            entry.fields.emplace_back("dump-check", outcome.dumpFinding);
    }
    entry.fields.emplace_back("outcome", std::string(OutcomeName(outcome.result)));
    // Seconds with one decimal, so 12.34 gives "12.3s"; snprintf truncates rather than write past
    // the buffer.
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1fs", end.seconds);
    entry.fields.emplace_back("elapsed", elapsed);
    return entry;
}

// Unlike the launch entries, the event is taken as given and there is no program field, only
// trigger and dump.
JournalEntry DumpFilesEvent(const LaunchSubject& subject, JournalPriority priority, std::string_view event) {
    JournalEntry entry;
    entry.priority = priority;
    entry.event = std::string(event);
    entry.fields = {
        {"trigger", std::string(TriggerName(subject.trigger))},
        {"dump", subject.dumpFile},
    };
    return entry;
}

} // namespace tarnwick
