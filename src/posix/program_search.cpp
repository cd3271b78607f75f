#include "posix/program_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace tarnwick {

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

bool isExecutableFile(const std::string& path) {
    return IsRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::vector<std::string> searchDirectories(const std::string& pathVariable) {
    std::vector<std::string> dirs;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = pathVariable.find(':', start);
        std::string dir = pathVariable.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        dirs.push_back(dir.empty() ? "." : dir);
        if (colon == std::string::npos)
            return dirs;
        start = colon + 1;
    }
}

std::string joinPath(const std::string& dir, const std::string& name) {
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A directory may hold both "Exp80" and "EXP80"; the smallest name wins so that the
// choice does not depend on the order the file system lists them in.
std::optional<std::string> findIgnoringCase(const std::string& dir, const std::string& word) {
    DIR* stream = opendir(dir.c_str());
    if (!stream)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(stream)) {
        std::string name = entry->d_name;
        if (!equalsIgnoringAsciiCase(name, word) || (best && name >= *best))
            continue;
        if (isExecutableFile(joinPath(dir, name)))
            best = name;
    }
    closedir(stream);
    if (!best)
        return std::nullopt;
    return joinPath(dir, *best);
}

} // namespace

std::string SearchPathVariable() {
    if (const char* path = std::getenv("PATH"))
        return path;
    // Without PATH, search where the C library's exec functions would.
    std::size_t size = confstr(_CS_PATH, nullptr, 0);
    std::string path(size, '\0');
    if (size > 0)
        confstr(_CS_PATH, path.data(), size);
    path.resize(size > 0 ? size - 1 : 0);
    return path;
}

std::optional<std::string> FindProgram(const std::string& word, const std::string& pathVariable) {
    if (word.empty())
        return std::nullopt;
    if (word.find('/') != std::string::npos)
        return word;
    // One pass in PATH order, as the shell searches: a later folder must never win
    // over an earlier one, or a look-alike planted further down PATH (a world-writable
    // folder, say) would run instead of the real program and get the password. Within
    // a folder the exact name comes first; settings written for the export utilities'
    // home platform say "EXP80" where the installed program is "exp80".
    for (const std::string& dir : searchDirectories(pathVariable)) {
        std::string candidate = joinPath(dir, word);
        if (isExecutableFile(candidate))
            return candidate;
        if (auto found = findIgnoringCase(dir, word))
            return found;
    }
    return std::nullopt;
}

} // namespace tarnwick
