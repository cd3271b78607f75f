#pragma once

#include <functional>
#include <string>

#include "core/compression_setting.h"
#include "core/export_step.h"
#include "interfaces/notifier.h"
#include "interfaces/compression_runner.h"
#include "interfaces/dump_compressor.h"
#include "interfaces/journal.h"

namespace tarnwick {

// The step after an export that ended well and whose dump passed its check: the
// dump becomes its compressed copy when the settings ask for it. Its outcome is
// the file that now holds the generation and, when the compression failed, the
// warning to give; the raw dump then stays the generation.
class CompressionStep {
public:
    struct Outcome {
        std::string generation; // the dump, or its compressed copy
        std::string warning;    // empty unless a compression failed
    };

    CompressionStep(DumpCompressor& compressor, CompressionRunner& runner, Journal& journal)
        : compressor_(compressor), runner_(runner), journal_(journal) {}

    // `done` runs once, through the runner (at once for a run without compression).
    // Every followed run of the dump clears what a killed compression left, with
    // compression on or off.
    void run(const std::string& dumpFile, const CompressionSetting& setting, std::function<void(const Outcome&)> done);

private:
    DumpCompressor& compressor_;
    CompressionRunner& runner_;
    Journal& journal_;
};

// Compresses, as its run's setting says, the dump of a followed export that ended
// well and whose dump looked as a dump should; a dump with a finding stays as the
// export wrote it. Comes after the previous dump's step, so that the dump it
// compresses is the one generation while it runs: the compressed copy replaces
// an older one only once it has been read back whole. A compression that fails
// turns the run into one with warnings, told on the desktop with the reason.
class CompressDumpStep : public ExportStep {
public:
    // `alsoWarn` hears each warning too: the waited unattended run writes it to
    // standard error.
    CompressDumpStep(CompressionStep& compression, Notifier& notifier,
                     std::function<void(const std::string&)> alsoWarn = {})
        : compression_(compression), notifier_(notifier), alsoWarn_(std::move(alsoWarn)) {}

    void afterEnd(const FollowedExport& run, const RunOutcome& outcome) override;
    // The step that comes once the compression has finished (AfterBackup), with
    // the compressed file as the dump and the outcome a failed compression left.
    void then(ExportStep& next) { next_ = &next; }

private:
    CompressionStep& compression_;
    Notifier& notifier_;
    std::function<void(const std::string&)> alsoWarn_;
    ExportStep* next_ = nullptr;
};

// The unattended run that does not wait for its export cannot know when the dump
// is complete: with compression set, it says once that it compressed nothing.
JournalEntry CompressionSkippedUnfollowed(const std::string& dumpFile, const CompressionSetting& setting);

} // namespace tarnwick
