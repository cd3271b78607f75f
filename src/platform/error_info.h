#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// What a failed platform operation tells us; the error report shows all of it.
struct ErrorInfo {
    std::int32_t number = 0;
    std::string source;
    std::string description;
    std::string helpFile;
    std::int32_t helpContext = 0;
};

// A failed system call as the user sees it: the errno, "Tarnwick" as the
// source and the system's message.
ErrorInfo SystemError(int number);

} // namespace tarnwick
