#pragma once

#include "interfaces/compression_runner.h"

namespace tarnwick {

// Compresses on the calling thread and reports before returning: for a run that
// waits for its export anyway and has no window to keep responsive.
class InPlaceCompressionRunner : public CompressionRunner {
public:
    explicit InPlaceCompressionRunner(DumpCompressor& compressor) : compressor_(compressor) {}

    void run(const CompressionRequest& request, std::function<void(const CompressionResult&)> done) override {
        done(compressor_.compress(request, {}));
    }

private:
    DumpCompressor& compressor_;
};

} // namespace tarnwick
