#pragma once

#include <string>
#include <variant>
#include <vector>

#include "interfaces/error_info.h"

namespace tarnwick {

// The machine's file systems and folders, as the folder chooser shows them: a
// "drive" here is a mount point. Abstract so that a volume that cannot be read
// can be met in tests. The real implementation is PosixVolumes.
class Volumes {
public:
    virtual ~Volumes() = default;

    // The mount point of every real file system (not /proc, /sys and the like),
    // also of those that cannot be read now.
    virtual std::vector<std::string> mountPoints() = 0;

    // The names of a folder's subfolders, sorted; or why the folder cannot be read.
    using Listing = std::variant<std::vector<std::string>, ErrorInfo>;
    virtual Listing listFolders(const std::string& folder) = 0;

    // The program's current working folder, as a full path.
    virtual std::string currentFolder() = 0;
};

} // namespace tarnwick
