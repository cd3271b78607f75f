#pragma once

#include <string>

namespace tarnwick {

// Abstract so that the logic never opens a file itself: the export's log sits in
// a folder others may write to and may be anything by the time it is read.
// The real implementation is PosixLogReader.
class LogReader {
public:
    virtual ~LogReader() = default;
    // The last `maxBytes` of the log, or empty text when there is no plain file
    // of that name to read. Never waits.
    virtual std::string tail(const std::string& path, std::size_t maxBytes) = 0;
};

} // namespace tarnwick
