#pragma once

#include <functional>

#include "interfaces/dump_compressor.h"

namespace tarnwick {

// Runs a compression and reports its end. Abstract because where it runs is the
// caller's business: the window keeps its event loop turning (its clock, its
// scheduler and its close sequence must not wait minutes), the unattended run
// has nothing else to do and waits. The real implementations are
// ThreadedCompressionRunner and InPlaceCompressionRunner.
class CompressionRunner {
public:
    virtual ~CompressionRunner() = default;
    // `done` runs exactly once, on the caller's thread (for the window: on its
    // event loop), with the outcome; a compression stopped when the program ends
    // reports itself too, before the program is gone.
    virtual void run(const CompressionRequest& request, std::function<void(const CompressionResult&)> done) = 0;
};

} // namespace tarnwick
