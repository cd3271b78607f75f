/*
 * Keeps a folder tree as a set of full paths. listFolders answers with a scripted unreadable error
 * first, then errno 2 for a folder never added, then the direct children.
 */
#include "support/fake_volumes.h"

namespace tarnwick {

ErrorInfo NoMediumError() {
    return ErrorInfo{123, "Tarnwick", "No medium found", "", 0};
}

void FakeVolumes::addFolder(const std::string& path) {
    // The search starts at 1 to skip the root slash: "/a/b" inserts "/a", then "/a/b"; "/" is
    // already present.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        folders_.insert(path.substr(0, slash));
    folders_.insert(path);
}

void FakeVolumes::makeUnreadable(const std::string& path, const ErrorInfo& error) {
    unreadable_.insert_or_assign(path, error);
}

Volumes::Listing FakeVolumes::listFolders(const std::string& folder) {
    // Checked before existence, so a path made unreadable fails even if it was never added.
    if (auto found = unreadable_.find(folder); found != unreadable_.end())
        return found->second;
    if (!folders_.contains(folder))
        return ErrorInfo{2, "Tarnwick", "No such file or directory", "", 0};
    std::string prefix = folder == "/" ? folder : folder + "/";
    std::vector<std::string> names;
    for (const std::string& path : folders_) {
        // Only direct children are listed: for "/a" holding "/a/b/c", only "b" is returned.
        if (path.size() > prefix.size() && path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
            names.push_back(path.substr(prefix.size()));
    }
    // std::set keeps the paths in byte order, and so the names below one folder.
    return names;
}

} // namespace tarnwick
