/*
 * Serves the folder chooser. Mount points come from Qt's storage list, turned back into
 * file-system bytes, and subfolders are read with opendir and readdir. The working folder comes
 * from getcwd. A folder that cannot be opened or read becomes a SystemError from its errno.
 */
#include "qt/mounted_volumes.h"

#include <QFile>
#include <QStorageInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include "core/errors.h"
#include "posix/system_error.h"

namespace tarnwick {
namespace {

// Unknown entry types (some file systems report none) and symbolic links are
// asked about the object they name.
bool isFolderEntry(int dirFd, const dirent& entry) {
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::vector<std::string> PosixVolumes::mountPoints() {
    std::vector<std::string> points;
    std::set<std::string> seen;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Back to the bytes the file system knows the path by.
        std::string point = QFile::encodeName(volume.rootPath()).toStdString();
        // Empty paths and repeated mount points are dropped, keeping the first one's place.
        if (!point.empty() && seen.insert(point).second)
            points.push_back(point);
    }
    // A missing root goes in front of all the others.
    if (!seen.contains("/"))
        points.insert(points.begin(), "/");
    return points;
}

Volumes::Listing PosixVolumes::listFolders(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return SystemError(errno);
    std::vector<std::string> names;
    int failure = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno that was cleared
        // beforehand and is now nonzero marks a failure.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            failure = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (isFolderEntry(dirfd(dir), *entry))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    if (failure != 0)
        return SystemError(failure);
    std::sort(names.begin(), names.end());
    return names;
}

std::string PosixVolumes::currentFolder() {
    // Starts with 256 bytes and doubles on ERANGE (512, 1024, and so on) until the path fits; any
    // other failure gives the root.
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return buffer.c_str();
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace tarnwick
