#include "core/previous_dump.h"

#include "core/dump_check.h"
#include "core/errors.h"

namespace tarnwick {

namespace {

void addFailure(JournalEntry& entry, int error) {
    ErrorInfo info{error, "Tarnwick", ErrnoText(error), "", 0};
    entry.priority = JournalPriority::Error;
    entry.fields.emplace_back("error", std::to_string(info.number));
    entry.fields.emplace_back("message", info.description);
}

// Why a ".prev" left by an earlier run was settled before this launch.
constexpr const char* kLeftGood = "the dump of an export not followed to its end is good";
constexpr const char* kLeftBroken = "the dump of an export not followed to its end is not known good";

} // namespace

std::string PreviousDumpOf(const std::string& dump) {
    return dump + ".prev";
}

bool PreviousDump::rename(const FollowedExport& run, const std::string& from, const std::string& to,
                          const char* event, const char* reason) {
    int error = files_.rename(from, to);
    JournalEntry entry = DumpFilesEvent(run.subject, JournalPriority::Info, error ? "dump file not renamed" : event);
    entry.fields.emplace_back("from", from);
    entry.fields.emplace_back("to", to);
    if (reason)
        entry.fields.emplace_back("reason", reason);
    if (error)
        addFailure(entry, error);
    journal_.write(entry);
    return error == 0;
}

bool PreviousDump::remove(const FollowedExport& run, const std::string& path, const char* event,
                          const char* reason) {
    int error = files_.remove(path);
    JournalEntry entry = DumpFilesEvent(run.subject, JournalPriority::Info, error ? "dump file not removed" : event);
    entry.fields.emplace_back("file", path);
    if (reason)
        entry.fields.emplace_back("reason", reason);
    if (error)
        addFailure(entry, error);
    journal_.write(entry);
    return error == 0;
}

bool PreviousDump::leftDumpIsGood(const FollowedExport& run) {
    if (CheckDump(files_, run.subject.dumpFile).kind == DumpCheck::Kind::Missing)
        return false;
    // No log here (or an empty one): the dump has only the look above to go by.
    if (run.logFile.empty() || reading_.reader.tail(run.logFile, 1).empty())
        return true;
    // A log without a verdict belongs to an export that was killed or is cut
    // short: its dump is as broken as one that failed.
    ExportVerdict::Kind verdict = VerdictOfLogFile(reading_, run.logFile).kind;
    return verdict == ExportVerdict::Kind::Success || verdict == ExportVerdict::Kind::Warnings;
}

void PreviousDump::beforeLaunch(FollowedExport& run) {
    const std::string& dump = run.subject.dumpFile;
    const std::string previous = PreviousDumpOf(dump);
    run.previousDump = PreviousDumpState::NoneThere;

    // Only a ".prev" we left can be put back: in a folder others write to, a file
    // of theirs by that name must never become our dump.
    BackupFiles::Look left = files_.look(previous, 0);
    if (left.exists && !left.symlink && left.regular && left.ours) {
        if (leftDumpIsGood(run)) {
            remove(run, previous, "previous dump removed", kLeftGood);
        } else {
            if (files_.look(dump, 0).exists && !remove(run, dump, "failed dump removed", kLeftBroken)) {
                run.previousDump = PreviousDumpState::Untouched;
                return;
            }
            rename(run, previous, dump, "previous dump restored", kLeftBroken);
        }
    }

    BackupFiles::Look current = files_.look(dump, 0);
    if (!current.exists)
        return;
    // A symlink or anything else that is not a plain file is the user's own
    // arrangement: renaming it would send the new dump elsewhere.
    if (current.symlink || !current.regular) {
        JournalEntry entry = DumpFilesEvent(run.subject, JournalPriority::Warning, "previous dump not kept");
        entry.fields.emplace_back("reason", "not a plain file");
        journal_.write(entry);
        run.previousDump = PreviousDumpState::Untouched;
        return;
    }
    run.previousDump = rename(run, dump, previous, "previous dump kept") ? PreviousDumpState::SetAside
                                                                         : PreviousDumpState::Untouched;
}

void PreviousDump::afterEnd(const FollowedExport& run, const RunOutcome& outcome) {
    bool failed = outcome.result == LaunchOutcome::Failed;
    if (run.previousDump == PreviousDumpState::Untouched ||
        (!failed && run.previousDump != PreviousDumpState::SetAside))
        return;
    const std::string& dump = run.subject.dumpFile;
    const std::string previous = PreviousDumpOf(dump);
    BackupFiles::Locked locked = files_.underDumpLock(dump, [&] {
        if (!failed) {
            remove(run, previous, "previous dump removed");
            return;
        }
        // The log of the failed run stays: it says why.
        if (files_.look(dump, 0).exists && !remove(run, dump, "failed dump removed"))
            return;
        if (run.previousDump == PreviousDumpState::SetAside)
            rename(run, previous, dump, "previous dump restored");
    });
    if (locked == BackupFiles::Locked::Done)
        return;
    // Another export of this dump started since: it has set the files aside its
    // own way, and the next followed run sorts out what is left.
    JournalEntry entry = DumpFilesEvent(run.subject, JournalPriority::Warning, "dump files left as they are");
    entry.fields.emplace_back("previous", previous);
    entry.fields.emplace_back("reason", locked == BackupFiles::Locked::HeldElsewhere
                                            ? "another export of this dump holds its lock"
                                            : "the dump's lock could not be taken");
    journal_.write(entry);
}

} // namespace tarnwick
