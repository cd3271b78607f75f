#pragma once

#include <string>

namespace tarnwick {

// The path made absolute, with ".", "..", "//" and the symlinks of the part that
// exists resolved, so that every spelling of one file gives the same text; the
// locks that guard a file are named after it. Empty for an empty path.
std::string ResolvedPath(const std::string& path);

// The path with its folder resolved as ResolvedPath() does but its last name
// kept as written: a file that is a symlink is named by its link, never by
// whatever the link points to.
std::string PathWithResolvedFolder(const std::string& path);

// Creates `folder` and whichever folders above it are missing, each readable and
// writable by the user only: they hold the password and the instance lock, and
// nobody else may create files beside them. Folders that exist are left as they
// are. False, with errno set, when one cannot be made.
//
// Run as root with another user's home (sudo -E), a folder made there is handed
// to the owner of the folder it is made in: a root-owned ~/.config would lock
// that user out of their own settings.
bool MakePrivateFolders(const std::string& folder);

// As root: gives a file or folder we have just made to the owner and group of
// the folder it sits in. Does nothing for other users, who cannot give files
// away, and when that owner is root anyway.
void HandToFoldersOwner(const std::string& path);

} // namespace tarnwick
