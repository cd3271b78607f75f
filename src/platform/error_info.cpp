#include "platform/error_info.h"

#include <cstring>

namespace tarnwick {

ErrorInfo SystemError(int number) {
    char buffer[256];
    ErrorInfo error;
    error.number = number;
    error.source = "Tarnwick";
    // strerror() may share its buffer with Qt's threads.
    error.description = strerror_r(number, buffer, sizeof buffer);
    return error;
}

} // namespace tarnwick
