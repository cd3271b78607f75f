#include "core/launch_journal.h"

#include <cstdio>

namespace tarnwick {

namespace {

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

LaunchOutcome JudgeLaunch(const LaunchSubject& subject, const ChildEnd& end, const ExportVerdict& verdict) {
    if (end.signalled || verdict.kind == ExportVerdict::Kind::Unsuccessful)
        return LaunchOutcome::Failed;
    if (verdict.kind == ExportVerdict::Kind::Warnings)
        return LaunchOutcome::Warnings;
    if (end.code != 0)
        return LaunchOutcome::Failed;
    return subject.warning.empty() ? LaunchOutcome::Success : LaunchOutcome::Warnings;
}

JournalEntry LaunchEnded(const LaunchSubject& subject, ProcessId pid, const ChildEnd& end,
                         const ExportVerdict& verdict) {
    LaunchOutcome outcome = JudgeLaunch(subject, end, verdict);
    JournalPriority priority = outcome == LaunchOutcome::Failed     ? JournalPriority::Error
                               : outcome == LaunchOutcome::Warnings ? JournalPriority::Warning
                                                                    : JournalPriority::Info;
    JournalEntry entry = entryAbout(subject, priority, "ended");
    entry.fields.emplace_back("pid", std::to_string(pid));
    if (end.signalled)
        entry.fields.emplace_back("signal", std::to_string(end.code));
    else
        entry.fields.emplace_back("status", std::to_string(end.code));
    if (subject.kind == LaunchKind::Export)
        entry.fields.emplace_back("verdict", verdict.line);
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1fs", end.seconds);
    entry.fields.emplace_back("elapsed", elapsed);
    return entry;
}

} // namespace tarnwick
