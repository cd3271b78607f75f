/*
 * Compresses a checked export's dump and hands the result on through a chain of export steps.
 * CompressionStep first clears what an earlier compression left. It then either answers at once
 * with the raw dump or has the runner compress, journals the result and answers with the file now
 * holding the generation, plus a warning on failure. CompressDumpStep passes other runs straight
 * to the next step. For the rest it runs CompressionStep and calls the next step with the
 * compressed file as the dump, and a failed compression changes the outcome to Warnings. then()
 * must be called before afterEnd for anything to follow.
 */
#include "core/compression_step.h"

namespace tarnwick {

void CompressionStep::run(const std::string& dumpFile, const CompressionSetting& setting,
                          std::function<void(const Outcome&)> done) {
    std::string problem;
    // A failed cleanup is only journaled; the run goes on. It comes before the None check, so it
    // happens with compression off too.
    if (!compressor_.removeLeftovers(dumpFile, problem)) {
        JournalEntry entry{JournalPriority::Warning, "compression leftover kept", {{"dump", dumpFile}, {"reason", problem}}};
        journal_.write(entry);
    }
    if (setting.format == CompressionFormat::None) {
        done({dumpFile, {}});
        return;
    }
    CompressionRequest request{dumpFile, setting.format, setting.level};
    // The callback uses `this`, so the CompressionStep must outlive the runner's call to it. The
    // request is copied into it.
    runner_.run(request, [this, request, done = std::move(done)](const CompressionResult& result) {
        journal_.write(CompressionJournalEntry(request, result));
        if (result.compressed)
            done({result.compressedFile, {}});
        else
            done({request.dumpFile, CompressionWarning(request, result)});
    });
}

// Non-exports, failed exports and dumps with a finding skip compression and go on unchanged.
void CompressDumpStep::afterEnd(const FollowedExport& run, const RunOutcome& outcome) {
    if (run.subject.kind != LaunchKind::Export || outcome.result == LaunchOutcome::Failed ||
        !outcome.dumpFinding.empty()) {
        if (next_)
            next_->afterEnd(run, outcome);
        return;
    }
    // run and outcome are captured by copy because `done` may run after afterEnd has returned.
    compression_.run(run.subject.dumpFile, run.compression, [this, run, outcome](const CompressionStep::Outcome& done) {
        RunOutcome after = outcome;
        if (!done.warning.empty()) {
            notifier_.notify("バックアップは警告付きで終了しました", done.warning, Notifier::Urgency::Low);
            if (alsoWarn_)
                alsoWarn_(done.warning);
            after.result = LaunchOutcome::Warnings;
        }
        // Without a next step, the warning is still given; only the hand-off is skipped.
        if (!next_)
            return;
        FollowedExport compressed = run;
        compressed.subject.dumpFile = done.generation;
        next_->afterEnd(compressed, after);
    });
}

JournalEntry CompressionSkippedUnfollowed(const std::string& dumpFile, const CompressionSetting& setting) {
    return {JournalPriority::Info,
            "dump not compressed",
            {{"dump", dumpFile},
             {"format", std::string(CompressionFormatName(setting.format))},
             {"reason", "/A does not wait for the export to end; --wait /A compresses"}}};
}

} // namespace tarnwick
