#include "core/launch_journal.h"

namespace tarnwick {

namespace {

JournalEntry entryAbout(const LaunchSubject& subject, JournalPriority priority, std::string_view what) {
    JournalEntry entry;
    entry.priority = priority;
    entry.event = std::string(subject.kind == LaunchKind::Export ? "export " : "batch file ") + std::string(what);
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

} // namespace tarnwick
