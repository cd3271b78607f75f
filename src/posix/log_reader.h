#pragma once

#include "interfaces/log_reader.h"

namespace tarnwick {

// Opens the log without following a symlink and without waiting (a FIFO in its
// place would hold the window's thread until someone wrote to it), and reads
// only a regular file.
class PosixLogReader : public LogReader {
public:
    std::string tail(const std::string& path, std::size_t maxBytes) override;
};

} // namespace tarnwick
