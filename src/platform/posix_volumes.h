#pragma once

#include <string>
#include <vector>

#include "platform/volumes.h"

namespace tarnwick {

// Mount points from the kernel's mount table, folders through opendir/readdir.
class PosixVolumes : public Volumes {
public:
    // The table is read afresh on every call, so media mounted while the program
    // runs show up the next time the folder chooser opens.
    explicit PosixVolumes(std::string mountTable = "/proc/self/mounts");

    // In the table's order, each mount point once. A table that cannot be read
    // gives just the root, which every path lies under.
    std::vector<std::string> mountPoints() override;
    // Subfolders, symbolic links to folders included, sorted byte by byte.
    Listing listFolders(const std::string& folder) override;
    // The root when the working folder has been removed or cannot be named.
    std::string currentFolder() override;

private:
    std::string mountTable_;
};

} // namespace tarnwick
