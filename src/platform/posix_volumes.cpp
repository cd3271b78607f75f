/*
 * Reads mount points from the device and mount-point fields of a mount table, lists a folder's
 * subfolders, and names the working folder. Mount points are unescaped and deduplicated, keeping
 * the first appearance. Listings skip "." and "..", keep links and untyped entries only when they
 * stat as directories, and turn a read error into a SystemError.
 */
#include "platform/posix_volumes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace tarnwick {
namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The table writes blanks, tabs, newlines and backslashes in names as \ooo.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Exactly three octal digits must follow the backslash, e.g. "\040" gives 0*64+4*8+0 = 32,
        // a blank. A backslash without three digits is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three digits reach at most 0777 = 511, so the value is cut to one byte.
            out += static_cast<char>(value & 0xFF);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Unknown entry types (some file systems report none) and symbolic links are
// asked about the object they name.
bool isFolderEntry(int dirFd, const dirent& entry) {
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    // Flag 0 follows links, so a link to a folder counts; a dangling link fails fstatat and is
    // left out.
    return fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

PosixVolumes::PosixVolumes(std::string mountTable) : mountTable_(std::move(mountTable)) {}

std::vector<std::string> PosixVolumes::mountPoints() {
    std::ifstream table(mountTable_);
    if (!table)
        return {"/"};
    std::vector<std::string> points;
    std::set<std::string> seen;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string point;
        // Lines with fewer than two fields are skipped.
        if (!(fields >> device >> point))
            continue;
        point = unescapeMountField(point);
        // The set rejects a point already seen, so mounts stacked on one folder keep its first
        // position only.
        if (seen.insert(point).second)
            points.push_back(point);
    }
    return points;
}

Volumes::Listing PosixVolumes::listFolders(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return SystemError(errno);
    std::vector<std::string> names;
    int failure = 0;
    for (;;) {
        // Cleared so that the end of the folder, a null with errno still 0, is told apart from a
        // read error.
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
    // Byte order of std::string comparison, so "Z" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::string PosixVolumes::currentFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return buffer.c_str();
        if (errno != ERANGE)
            return "/";
        // Doubles on ERANGE, 256, 512, 1024 and so on, until the path fits.
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace tarnwick
