#pragma once

#include <string>
#include <vector>

#include "interfaces/volumes.h"

namespace tarnwick {

// Mount points as Qt's storage information lists them, folders through
// opendir/readdir.
class PosixVolumes : public Volumes {
public:
    // The file systems a person would call drives, as file managers list them:
    // Qt leaves out /proc, /sys, /dev and the other pseudo file systems. In the
    // mount table's order, each mount point once, the root always among them,
    // since every path lies under it. Asked afresh on every call, so media
    // mounted while the program runs show up the next time the chooser opens.
    std::vector<std::string> mountPoints() override;
    // Subfolders, symbolic links to folders included, sorted byte by byte.
    Listing listFolders(const std::string& folder) override;
    // The root when the working folder has been removed or cannot be named.
    std::string currentFolder() override;
};

} // namespace tarnwick
