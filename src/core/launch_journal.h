#pragma once

#include <string>
#include <string_view>

#include "core/export_verdict.h"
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
// How a launch ended, as the user is told of it.
enum class LaunchOutcome { Success, Warnings, Failed };

// Exit status (or signal) and the export's verdict together: a signal, a verdict
// "unsuccessfully" or a non-zero status fail; a verdict "with warnings" is a
// success with warnings whatever status came with it, and so is a success of a
// subject that started with a warning.
LaunchOutcome JudgeLaunch(const LaunchSubject& subject, const ChildEnd& end, const ExportVerdict& verdict);

// How a process the window started ended: its exit status or signal, the
// export's verdict line when its log has one, and how long it ran.
JournalEntry LaunchEnded(const LaunchSubject& subject, ProcessId pid, const ChildEnd& end,
                         const ExportVerdict& verdict);

} // namespace tarnwick
