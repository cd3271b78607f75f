#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "interfaces/dump_compressor.h"

namespace tarnwick {

// Compresses with libzstd (multithreaded) or zlib, streaming through fixed
// buffers: a dump of any size takes the same few megabytes of memory.
//
// The steps, each one of them undone when a later one fails:
//   1. take the dump's lock, so that no export of this dump starts meanwhile;
//   2. compress into ".<name>.zst.partial" beside the dump (created afresh,
//      never through a symlink), with the format's checksum;
//   3. flush it to disk, drop it from the page cache and read it back to its end
//      through the decompressor: the checksum and the byte count must match;
//   4. rename it to "<name>.zst" and flush the folder;
//   5. remove the raw dump, which must still be the file that was read.
class StreamingDumpCompressor : public DumpCompressor {
public:
    CompressionResult compress(const CompressionRequest& request, std::stop_token stop) override;
    bool removeLeftovers(const std::string& dumpFile, std::string& problem) override;
};

// Reads a compressed file from the descriptor's position to its end through the
// decompressor: empty when it ends cleanly after exactly `rawBytes` bytes of
// content with its checksum right, else why not.
std::string CheckCompressedFile(int fd, CompressionFormat format, std::uint64_t rawBytes, std::stop_token stop);

// The temporary a compression writes before its file is complete.
std::string CompressionTemporaryFor(const std::string& dumpFile, CompressionFormat format);

// zstd's workers: one per processor this process may run on.
int CompressionWorkers();

} // namespace tarnwick
