#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "interfaces/volumes.h"

namespace tarnwick {

// The error a drive without a disc gives: number 123, "No medium found".
ErrorInfo NoMediumError();

// A folder tree in memory. Folders are added by full path; a folder made
// unreadable fails with the error given, and a path never added fails as a
// missing folder would.
class FakeVolumes : public Volumes {
public:
    std::vector<std::string> mountPoints() override { return mounts; }
    Listing listFolders(const std::string& folder) override;
    std::string currentFolder() override { return current; }

    // Adds the folder and every folder above it.
    void addFolder(const std::string& path);
    void makeUnreadable(const std::string& path, const ErrorInfo& error = NoMediumError());

    std::vector<std::string> mounts{"/"};
    std::string current = "/";

private:
    std::set<std::string> folders_{"/"};
    std::map<std::string, ErrorInfo> unreadable_;
};

} // namespace tarnwick
