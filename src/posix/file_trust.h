#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Other users on the machine must not be able to choose what we run or where we
// write. These are the rules ssh and cron apply to their own files, in words a
// user can act on; every reason names the file it is about.

// Why the file at `path` cannot be trusted to say what runs as us, or nullopt
// when it can: it must be owned by us or by root and not be writable by group
// or others, and every folder on the way to it must be ours or root's and not
// writable by others (unless it has the sticky bit, like /tmp); a symlink on the
// way must be ours or root's too. A file that does not exist is not judged here.
std::optional<std::string> WhyNotTrusted(const std::string& path);

// Why the export must not write the name `path`, or nullopt when it may: it
// must not exist, or be a regular file of ours with one link. A symlink, FIFO,
// folder, another user's file or a hard link could have been planted to make
// the export write somewhere else, or into a file someone else can read.
std::optional<std::string> WhyNotWritable(const std::string& path);

// What the folders the export writes into say about who else can rename names
// in them, from `folder` up to "/".
struct FolderCheck {
    // A world-writable folder without the sticky bit, or a symlink of another
    // user on the way: anyone could swap the names between our look and the
    // export's open.
    std::optional<std::string> refusal;
    // A group-writable folder without the sticky bit: the members of its group
    // could; intended for a team's shared folder, so only noted.
    std::vector<std::string> warnings;
};
FolderCheck CheckWrittenFolder(const std::string& folder);

} // namespace tarnwick
