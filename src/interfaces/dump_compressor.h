#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

namespace tarnwick {

enum class CompressionFormat { None, Zstd, Gzip };

struct CompressionRequest {
    std::string dumpFile; // absolute path of the raw dump
    CompressionFormat format = CompressionFormat::Zstd;
    int level = 3;
};

// How one compression ended. On success the compressed file is in place, was read
// back to its end through the decompressor with its checksum verified, and the raw
// dump is gone. On any failure the raw dump is exactly as it was and no partial
// file is left.
struct CompressionResult {
    bool compressed = false;
    bool stopped = false;        // ended by a stop request, not by a fault
    std::string compressedFile;  // "<dump>.zst" or "<dump>.gz"
    std::uint64_t rawBytes = 0;
    std::uint64_t compressedBytes = 0;
    double compressSeconds = 0;  // reading, compressing and writing
    double totalSeconds = 0;     // with the flush to disk, the read-back and the renames
    std::string failure;         // why, when not compressed
};

// Turns a finished dump into its compressed copy. Abstract so that the steps after
// an export can be tested without compressing anything; the real implementation is
// StreamingDumpCompressor.
class DumpCompressor {
public:
    virtual ~DumpCompressor() = default;

    // Runs to the end on the calling thread (it may take minutes for a large dump);
    // a stop request ends it within a moment, as a failure with `stopped` set.
    virtual CompressionResult compress(const CompressionRequest& request, std::stop_token stop) = 0;

    // Removes what a killed compression of this dump left behind. False, with the
    // reason, when a leftover could not be removed.
    virtual bool removeLeftovers(const std::string& dumpFile, std::string& problem) = 0;
};

// The file a dump is compressed into.
inline std::string CompressedFileName(const std::string& dumpFile, CompressionFormat format) {
    switch (format) {
    case CompressionFormat::Zstd:
        return dumpFile + ".zst";
    case CompressionFormat::Gzip:
        return dumpFile + ".gz";
    case CompressionFormat::None:
        break;
    }
    return dumpFile;
}

} // namespace tarnwick
