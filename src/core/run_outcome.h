#pragma once

#include <optional>
#include <string>

#include "core/dump_check.h"
#include "core/export_verdict.h"
#include "interfaces/child_watcher.h"

namespace tarnwick {

// How a followed run ended, as the user is told of it.
enum class LaunchOutcome { Success, Warnings, Failed };

// Everything that was judged about one end, and the judgement. The journal, the
// desktop notification and whatever is done after an export only report or
// act on this value; none of them judges again.
struct RunOutcome {
    LaunchOutcome result = LaunchOutcome::Failed;
    std::optional<ChildEnd> end; // none: the export could not be started
    ExportVerdict verdict;
    std::string dumpFinding;     // what the look at the dump found; empty when nothing
    std::string warning;         // known when it started (no NLS_LANG); empty when none
};

// An export: its exit status or signal, the verdict of its log, and, after an
// end that was otherwise good, the look at its dump.
// - A signal, a failure verdict, or a non-zero status without a success
//   verdict fail; so does a run that could not be started.
// - "with warnings" is a success with warnings whatever status came with it.
// - Status 0 without a verdict but with the utility's messages is "warnings"
//   at best: the log says something went wrong and not what came of it.
// - A missing or empty dump fails; a dump that does not begin as a dump should
//   turns a success into warnings.
// - A success of an export that started with a warning is "warnings".
RunOutcome JudgeExport(const std::optional<ChildEnd>& end, const ExportVerdict& verdict, const DumpCheck& dump,
                       const std::string& startWarning = {});

// A batch file: its exit status alone.
RunOutcome JudgeBatchFile(const ChildEnd& end);

} // namespace tarnwick
