/*
 * Builds the ErrorInfo values that platform calls return: one from an errno with the system's
 * message, and one for an export whose dump file is still being written.
 */
#include "platform/error_info.h"

#include <cerrno>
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

ErrorInfo FileInUseError(const std::string& file) {
    ErrorInfo error;
    // EBUSY is an errno value, so this error carries a number of the same kind as SystemError's,
    // although no system call failed here.
    error.number = EBUSY;
    error.source = "Tarnwick";
    error.description = "同じダンプファイルに書き込み中のエクスポートがまだ終了していません: " + file;
    return error;
}

} // namespace tarnwick
