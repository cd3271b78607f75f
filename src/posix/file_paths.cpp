/*
 * Gives every spelling of a file one path and creates folders for private files;
 * MakePrivateFolders creates missing folders from the top down, handing each new one to
 * HandToFoldersOwner.
 */
#include "posix/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error)
        return {};
    fs::path real = fs::weakly_canonical(absolute, error);
    // On error the absolute path is returned with "." and ".." folded by text alone, without
    // reading the disk.
    return error ? absolute.lexically_normal().string() : real.string();
}

std::string PathWithResolvedFolder(const std::string& path) {
    fs::path written(path);
    if (!written.has_filename())
        return ResolvedPath(path);
    // Example: with the working folder /home/u and logs a symlink to /data/logs, "logs/x.dmp"
    // becomes "/data/logs/x.dmp"; a bare "x.dmp" resolves "." instead.
    std::string folder = ResolvedPath(written.parent_path().empty() ? "." : written.parent_path().string());
    if (folder.empty())
        return {};
    return (fs::path(folder) / written.filename()).string();
}

void HandToFoldersOwner(const std::string& path) {
    if (::geteuid() != 0)
        return;
    std::string parent = fs::path(path).lexically_normal().parent_path().string();
    struct stat folder {};
    if (parent.empty() || ::stat(parent.c_str(), &folder) != 0 || folder.st_uid == 0)
        return;
    // Not through a symlink: only the name we made ourselves changes hands.
    // Best effort: should it fail, the user can still chown what root made.
    (void)!::fchownat(AT_FDCWD, path.c_str(), folder.st_uid, folder.st_gid, AT_SYMLINK_NOFOLLOW);
}

bool MakePrivateFolders(const std::string& folder) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    std::string parent = fs::path(folder).parent_path().string();
    if (!parent.empty() && parent != folder && !MakePrivateFolders(parent))
        return false;
    // EEXIST counts as made: another creator got there first, or a folder spelled with a trailing
    // slash was just made by the recursion on its own parent, the same folder.
    if (::mkdir(folder.c_str(), 0700) != 0)
        return errno == EEXIST;
    HandToFoldersOwner(folder);
    return true;
}

} // namespace tarnwick
