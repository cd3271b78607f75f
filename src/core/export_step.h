#pragma once

#include <string>

#include "core/compression_setting.h"
#include "core/launch_journal.h"
#include "core/run_outcome.h"

namespace tarnwick {

// What the previous-dump step did before the launch, so that the end knows what
// to put back.
enum class PreviousDumpState {
    Untouched, // nothing was done: no lock, or the dump is not a plain file
    NoneThere, // the dump's name was free before the launch
    SetAside,  // the dump that was there is now "<dump>.prev"
};

// One export that the program follows from its launch to after its end.
struct FollowedExport {
    LaunchSubject subject;
    std::string logFile; // absolute; empty when the utility writes none
    PreviousDumpState previousDump = PreviousDumpState::Untouched;
    // As read when the run started: a value edited meanwhile applies to the next run.
    CompressionSetting compression;
};

// One thing done with every followed export: just before its launch, while its
// dump is locked, and after its end, with the outcome it was judged to have.
class ExportStep {
public:
    virtual ~ExportStep() = default;
    // Most steps have nothing to prepare.
    virtual void beforeLaunch(FollowedExport& run) { (void)run; }
    virtual void afterEnd(const FollowedExport& run, const RunOutcome& outcome) = 0;
};

} // namespace tarnwick
