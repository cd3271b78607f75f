#pragma once

#include <string>

namespace tarnwick {

// The path made absolute, with ".", "..", "//" and the symlinks of the part that
// exists resolved, so that every spelling of one file gives the same text; the
// locks that guard a file are named after it. Empty for an empty path.
std::string ResolvedPath(const std::string& path);

// Creates `folder` and whichever folders above it are missing, each readable and
// writable by the user only: they hold the password and the instance lock, and
// nobody else may create files beside them. Folders that exist are left as they
// are. False, with errno set, when one cannot be made.
bool MakePrivateFolders(const std::string& folder);

} // namespace tarnwick
