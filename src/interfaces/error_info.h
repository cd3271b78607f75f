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

} // namespace tarnwick
