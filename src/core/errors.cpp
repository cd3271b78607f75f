/*
 * Builds ErrorInfo values with the source "Tarnwick" and recognizes two kinds of them later by
 * their number, source and fixed description prefix.
 */
#include "core/errors.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace tarnwick {

namespace {

// These prefixes are both written into the description and checked by the Is* functions. If the
// wording changes in one place only, those errors are no longer recognized.
constexpr std::string_view kFileInUse = "同じダンプファイルに書き込み中のエクスポートがまだ終了していません: ";
constexpr std::string_view kRefused = "起動しませんでした: ";

} // namespace

ErrorInfo FileInUseError(const std::string& file, const std::string& lockFile) {
    ErrorInfo error;
    error.number = EBUSY;
    error.source = "Tarnwick";
    error.description = std::string(kFileInUse) + file + " (ロックファイル " + lockFile + ")";
    return error;
}

bool IsFileInUse(const ErrorInfo& error) {
    // All three must match: an EBUSY from another source, or with other text, is not this refusal.
    return error.number == EBUSY && error.source == "Tarnwick" && error.description.starts_with(kFileInUse);
}

ErrorInfo RefusalError(int number, const std::string& text) {
    ErrorInfo error;
    error.number = number;
    error.source = "Tarnwick";
    error.description = std::string(kRefused) + text;
    return error;
}

bool IsRefusal(const ErrorInfo& error) {
    // A RefusalError is recognized by its source and prefix alone, whatever its number.
    return IsFileInUse(error) || (error.source == "Tarnwick" && error.description.starts_with(kRefused));
}

// The returned text is copied into the std::string before `buffer` goes out of scope.
std::string ErrnoText(int number) {
    char buffer[256];
    // strerror() may share its buffer with Qt's threads.
    return strerror_r(number, buffer, sizeof buffer);
}

ErrorInfo UnknownVersionError(const std::string& versionEntry) {
    ErrorInfo error;
    error.number = EINVAL;
    error.source = "Tarnwick";
    error.description = "Oracle のバージョン \"" + versionEntry +
                        "\" は 01, 02, 03 のどれでもないため、起動するエクスポートプログラムがありません";
    return error;
}

} // namespace tarnwick
