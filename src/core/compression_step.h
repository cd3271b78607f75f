#pragma once

#include <functional>
#include <string>

#include "core/compression_setting.h"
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

// The unattended run that does not wait for its export cannot know when the dump
// is complete: with compression set, it says once that it compressed nothing.
JournalEntry CompressionSkippedUnfollowed(const std::string& dumpFile, const CompressionSetting& setting);

} // namespace tarnwick
