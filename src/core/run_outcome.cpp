/*
 * Turns what is known of a finished run into the RunOutcome that is then reported. JudgeExport
 * starts from Failed and returns early while the end alone decides failure; otherwise the verdict
 * and status choose a result, which the dump look and start warning can only lower. JudgeBatchFile
 * goes by signal and status alone.
 */
#include "core/run_outcome.h"

namespace tarnwick {

RunOutcome JudgeExport(const std::optional<ChildEnd>& end, const ExportVerdict& verdict, const DumpCheck& dump,
                       const std::string& startWarning) {
    using Kind = ExportVerdict::Kind;
    RunOutcome outcome;
    outcome.end = end;
    outcome.verdict = verdict;
    if (!end || end->signalled || verdict.kind == Kind::Unsuccessful)
        return outcome;
    // A Warnings verdict wins over any status: exit code 3 with that verdict still gives Warnings.
    if (verdict.kind == Kind::Warnings)
        outcome.result = LaunchOutcome::Warnings;
    else if (end->code != 0)
        return outcome;
    else
        outcome.result = verdict.kind == Kind::MessagesOnly ? LaunchOutcome::Warnings : LaunchOutcome::Success;

    outcome.dumpFinding = dump.finding;
    // A Missing dump fails even a run with status 0 and a Success verdict.
    if (dump.kind == DumpCheck::Kind::Missing)
        outcome.result = LaunchOutcome::Failed;
    else if (dump.kind == DumpCheck::Kind::UnknownHeader)
        outcome.result = LaunchOutcome::Warnings;
    if (outcome.result != LaunchOutcome::Failed && !startWarning.empty()) {
        outcome.result = LaunchOutcome::Warnings;
        outcome.warning = startWarning;
    }
    return outcome;
}

RunOutcome JudgeBatchFile(const ChildEnd& end) {
    RunOutcome outcome;
    outcome.end = end;
    outcome.result = !end.signalled && end.code == 0 ? LaunchOutcome::Success : LaunchOutcome::Failed;
    return outcome;
}

} // namespace tarnwick
