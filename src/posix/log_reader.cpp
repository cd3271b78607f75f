/*
 * Returns the last maxBytes bytes of a regular log file, read with pread from an offset its size
 * gives; a file that cannot be opened or is not regular yields an empty string.
 */
#include "posix/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/descriptor.h"

namespace tarnwick {

std::string PosixLogReader::tail(const std::string& path, std::size_t maxBytes) {
    Fd log(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (log.get() < 0 || ::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    off_t size = st.st_size;
    // A size of 5000 with maxBytes 4096 starts at 904; a file of 100 bytes is read whole from 0.
    off_t from = size > off_t(maxBytes) ? size - off_t(maxBytes) : 0;
    std::string text(std::size_t(size - from), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::pread(log.get(), text.data() + got, text.size() - got, from + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    text.resize(got);
    return text;
}

} // namespace tarnwick
