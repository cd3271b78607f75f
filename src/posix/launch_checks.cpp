#include "posix/launch_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "core/errors.h"
#include "posix/descriptor.h"
#include "posix/file_trust.h"
#include "posix/system_error.h"

namespace tarnwick {

// Only a script is handed to sh when it lacks its run bit or its "#!" line: a
// program file is never read as shell commands.
bool LooksLikeText(const std::string& path) {
    Fd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return false;
    char head[512];
    ssize_t n;
    while ((n = read(file.get(), head, sizeof head)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return false;
    std::string_view start(head, std::size_t(n));
    return !start.starts_with("\x7f" "ELF") && start.find('\0') == std::string_view::npos;
}

ErrorInfo OwnError(int number, const std::string& text) {
    ErrorInfo error = SystemError(number);
    error.description = text;
    return error;
}

// The names the process will write and the folders they sit in, looked at just
// before it starts; `shared` collects folders worth a warning.
std::optional<ErrorInfo> RefuseUnsafeWrites(const std::vector<std::string>& files, std::vector<std::string>& shared) {
    for (const std::string& file : files) {
        if (file.empty())
            continue;
        std::string folder = std::filesystem::path(file).parent_path().string();
        FolderCheck check = CheckWrittenFolder(folder.empty() ? "." : folder);
        if (check.refusal)
            return RefusalError(EPERM, *check.refusal);
        for (const std::string& each : check.warnings) {
            if (std::find(shared.begin(), shared.end(), each) == shared.end())
                shared.push_back(each);
        }
        if (std::optional<std::string> why = WhyNotWritable(file))
            return RefusalError(EPERM, *why);
    }
    return std::nullopt;
}

// A backup folder that cannot take the dump (missing, not a folder, not
// writable), refused before the launch: the export would only fail later, in a
// log that nobody reads at night.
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

// 0 when files can be made in `folder` by us (the effective user, as the export
// will run), otherwise the errno that says why not.
int FolderProblem(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

std::optional<ErrorInfo> RefuseNoexecProgram(const std::string& program) {
    struct stat st {};
    struct statvfs volume {};
    if (stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && statvfs(program.c_str(), &volume) == 0 &&
        (volume.f_flag & ST_NOEXEC))
        return OwnError(EACCES, program + " は実行が禁じられたファイルシステム (noexec) にあります");
    return std::nullopt;
}

} // namespace tarnwick
