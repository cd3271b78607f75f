#pragma once

#include <string>
#include <string_view>

#include "core/run_outcome.h"
#include "interfaces/child_watcher.h"
#include "interfaces/error_info.h"
#include "interfaces/journal.h"
#include "interfaces/launcher.h"

namespace tarnwick {

// What made the program start an export.
enum class Trigger { Button, Daily, WeekRotation, Unattended };

std::string_view TriggerName(Trigger trigger);

// The batch file starts beside the export; AfterBackup after its end.
enum class LaunchKind { Export, BatchFile, AfterBackup };

// "export", "batch file", "after-backup": how the journal names each.
std::string_view KindName(LaunchKind kind);

// What a launch was about. Every journal line about one launch opens with these
// facts, so that its lines can be found together whatever else they say.
struct LaunchSubject {
    Trigger trigger = Trigger::Button;
    LaunchKind kind = LaunchKind::Export;
    std::string program;  // the program file started, or the word searched for when none was
    std::string dumpFile; // the export's dump file; a batch file or AfterBackup names its export's
    // Known when it starts: an export launched without NLS_LANG. Its end is then
    // "warnings" at best.
    std::string warning;
    // An export's AfterBackup program as set (trimmed); empty for none.
    std::string afterBackup;
};

JournalEntry LaunchStarted(const LaunchSubject& subject, ProcessId pid);
// Not attempted: an export of the same dump file is still running, or a file
// or folder it would use is not safe to use.
JournalEntry LaunchRefused(const LaunchSubject& subject, const ErrorInfo& reason);
JournalEntry LaunchFailed(const LaunchSubject& subject, const ErrorInfo& error);
// The subject's warning, written when it starts.
JournalEntry LaunchWarned(const LaunchSubject& subject, ProcessId pid);
// Started, but into a folder the members of its group can rename names in.
JournalEntry SharedFolderNoted(const LaunchSubject& subject, const std::string& folder);
// A started export whose password any user of the machine could read in its
// arguments, and why it was not kept out of them.
JournalEntry PasswordVisible(const LaunchSubject& subject, ProcessId pid, const std::string& reason);
// How a followed run ended: its exit status or signal, for an export the line it
// was judged by (its verdict, or its last message when it wrote no verdict) and
// what the look at its dump found, the outcome, and how long it ran.
JournalEntry LaunchEnded(const LaunchSubject& subject, ProcessId pid, const RunOutcome& outcome);

// "success", "warnings" or "failed".
std::string_view OutcomeName(LaunchOutcome outcome);

// A line about the files of an export's dump ("previous dump kept"): its trigger
// and dump, then the fields the caller adds.
JournalEntry DumpFilesEvent(const LaunchSubject& subject, JournalPriority priority, std::string_view event);

} // namespace tarnwick
