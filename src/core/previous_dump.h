#pragma once

#include <string>

#include "core/export_step.h"
#include "core/export_verdict.h"
#include "interfaces/backup_files.h"
#include "interfaces/journal.h"

namespace tarnwick {

// "<dump>.prev": where the last good dump waits while an export writes its name.
std::string PreviousDumpOf(const std::string& dump);

// The export utility truncates its dump as it starts, so a failed export would
// leave a broken file where the last good dump was: in the daily mode the only
// one. Before the launch the dump goes to "<dump>.prev"; after a good end that
// is removed, after a failed one the new dump is removed and the previous one
// put back. A ".prev" found before a launch was left by a run nobody followed to
// its end (the window was closed): whichever of the two is known good stays.
class PreviousDump : public ExportStep {
public:
    PreviousDump(BackupFiles& files, Journal& journal, const LogReading& reading)
        : files_(files), journal_(journal), reading_(reading) {}

    void beforeLaunch(FollowedExport& run) override;
    void afterEnd(const FollowedExport& run, const RunOutcome& outcome) override;

private:
    // The dump an unfollowed run left: there, and its log (if it is in the
    // working folder) ends with a verdict of success.
    bool leftDumpIsGood(const FollowedExport& run);
    // Each does its work and writes its journal line; false when it failed.
    bool rename(const FollowedExport& run, const std::string& from, const std::string& to, const char* event,
                const char* reason = nullptr);
    bool remove(const FollowedExport& run, const std::string& path, const char* event, const char* reason = nullptr);

    BackupFiles& files_;
    Journal& journal_;
    const LogReading& reading_;
};

} // namespace tarnwick
