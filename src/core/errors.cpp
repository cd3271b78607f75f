#include "core/errors.h"

#include <cerrno>
#include <cstring>
#include <string_view>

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

namespace {

constexpr std::string_view kFileInUse = "同じダンプファイルに書き込み中のエクスポートがまだ終了していません: ";

} // namespace

ErrorInfo FileInUseError(const std::string& file) {
    ErrorInfo error;
    error.number = EBUSY;
    error.source = "Tarnwick";
    error.description = std::string(kFileInUse) + file;
    return error;
}

bool IsFileInUse(const ErrorInfo& error) {
    return error.number == EBUSY && error.source == "Tarnwick" && error.description.starts_with(kFileInUse);
}

} // namespace tarnwick
