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

ErrorInfo ProgramNotFoundError(const std::string& program, const std::string& searchPath) {
    ErrorInfo error;
    error.number = ENOENT;
    error.source = "Tarnwick";
    error.description = "プログラム " + program + " が PATH のどのフォルダにも見つかりません。PATH=" + searchPath;
    return error;
}

ErrorInfo BackupFolderError(const std::string& folder, int number) {
    ErrorInfo error = SystemError(number);
    const std::string named = "バックアップ先フォルダ " + folder;
    switch (number) {
    case ENOENT:
        error.description = named + " がありません。フォルダを作るか、ｵﾌﾟｼｮﾝで別のフォルダを選んでください。";
        break;
    case ENOTDIR:
        error.description = named + " はフォルダではありません。ｵﾌﾟｼｮﾝでフォルダを選び直してください。";
        break;
    case EACCES:
    case EPERM:
        error.description = named + " に書き込む権限がありません。";
        break;
    case EROFS:
        error.description = named + " は読み取り専用のファイルシステムにあります。";
        break;
    default:
        error.description = named + " を使えません: " + error.description;
        break;
    }
    return error;
}

namespace {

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
    return IsFileInUse(error) || (error.source == "Tarnwick" && error.description.starts_with(kRefused));
}

} // namespace tarnwick
