/*
 * Judges whether other users could swap or rewrite a file or folder before it is read or written.
 * WhyNotTrusted and CheckWrittenFolder walk the path as written, lstat by lstat, for another
 * user's symlink, then resolve it with realpath and climb the real folders to the root, judging
 * each by owner and write bits. WhyNotWritable looks at the name alone without following it. A
 * name that cannot be looked at ends a check with no verdict.
 */
#include "posix/file_trust.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Root counts too: every absolute path climbs through root's own "/".
bool trustedOwner(uid_t uid) {
    return uid == ::geteuid() || uid == 0;
}

// "nobody (uid 65534)", or the number alone for an id without an account.
std::string userName(uid_t uid) {
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    std::string number = "uid " + std::to_string(uid);
    // A failing call, a buffer too small for the entry, or no entry at all leaves the bare number.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return std::string(found->pw_name) + " (" + number + ")";
    return number;
}

fs::path absoluteNormal(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    // No symlinks are resolved here, so that foreignLinkOnTheWay still sees each link as written.
    return error ? fs::path(path).lexically_normal() : absolute.lexically_normal();
}

// A symlink on the way to `path` (the path itself included) that belongs to
// someone else: they can point it anywhere at any moment.
std::optional<std::string> foreignLinkOnTheWay(const fs::path& path) {
    fs::path prefix;
    for (const fs::path& part : path) {
        prefix /= part;
        struct stat st {};
        // A missing part ends the walk. Prefixes past a link are reached through it, so links
        // inside its target are checked too.
        if (::lstat(prefix.c_str(), &st) != 0)
            return std::nullopt;
        if (S_ISLNK(st.st_mode) && !trustedOwner(st.st_uid))
            return prefix.string() + " は " + userName(st.st_uid) + " のシンボリックリンクです";
    }
    return std::nullopt;
}

std::optional<fs::path> realPath(const fs::path& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    fs::path result(real);
    ::free(real);
    return result;
}

bool othersMayRename(const struct stat& st, mode_t who) {
    // With the sticky bit only a name's owner, the folder's owner or root may rename or remove it,
    // as in /tmp.
    return (st.st_mode & who) != 0 && (st.st_mode & S_ISVTX) == 0;
}

} // namespace

std::optional<std::string> WhyNotTrusted(const std::string& path) {
    fs::path written = absoluteNormal(path);
    if (auto link = foreignLinkOnTheWay(written))
        return link;
    std::optional<fs::path> real = realPath(written);
    struct stat st {};
    if (!real || ::stat(real->c_str(), &st) != 0)
        return std::nullopt;
    if (!trustedOwner(st.st_uid))
        return path + " は " + userName(st.st_uid) + " のファイルです。自分か root のファイルだけを使います";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return path + " はほかのユーザーも書き込めます。chmod go-w " + path + " で直してください";
    // The real path has no symlinks left, so each parent here is a folder the kernel really passes
    // through.
    for (fs::path folder = real->parent_path();; folder = folder.parent_path()) {
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) != 0)
            return std::nullopt;
        if (!trustedOwner(dir.st_uid))
            return folder.string() + " は " + userName(dir.st_uid) + " のフォルダです。" + path +
                   " を自分か root のフォルダに置いてください";
        if (othersMayRename(dir, S_IWGRP | S_IWOTH))
            return folder.string() + " はほかのユーザーも書き込めるフォルダです。chmod go-w " + folder.string() +
                   " で直してください";
        // "/" is its own parent, which ends the climb.
        if (folder == folder.root_path() || folder.parent_path() == folder)
            return std::nullopt;
    }
}

std::optional<std::string> WhyNotWritable(const std::string& path) {
    struct stat st {};
    // An absent name is what the export expects; a name that cannot be looked at
    // cannot be written either, and the export says so in its own words.
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (S_ISLNK(st.st_mode))
        return path + " はシンボリックリンクです";
    if (!S_ISREG(st.st_mode))
        return path + " は通常のファイルではありません";
    if (st.st_uid != ::geteuid())
        return path + " は " + userName(st.st_uid) + " のファイルです";
    if (st.st_nlink != 1)
        return path + " にはほかの名前（ハードリンク）があります";
    return std::nullopt;
}

FolderCheck CheckWrittenFolder(const std::string& folder) {
    FolderCheck check;
    fs::path written = absoluteNormal(folder);
    if ((check.refusal = foreignLinkOnTheWay(written)))
        return check;
    std::optional<fs::path> real = realPath(written);
    if (!real)
        return check; // a missing folder: the export fails on its own and says so
    for (fs::path dir = *real;; dir = dir.parent_path()) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0)
            return check;
        // World-writable without sticky is refused and ends the climb; group-writable without
        // sticky is only noted and the climb goes on. Example: /srv/team at 0775 under /srv at
        // 0755 gives one warning, /srv/team; /tmp at 1777 passes.
        if (othersMayRename(st, S_IWOTH)) {
            check.refusal = dir.string() + " は誰でも書き込めるのにスティッキービットがないフォルダです。chmod +t " +
                            dir.string() + " で直してください";
            return check;
        }
        if (othersMayRename(st, S_IWGRP))
            check.warnings.push_back(dir.string());
        if (dir == dir.root_path() || dir.parent_path() == dir)
            return check;
    }
}

} // namespace tarnwick
