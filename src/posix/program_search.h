#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// The program a command word names: a word with '/' is a path; otherwise the
// directories of `pathVariable` are searched for an executable file of exactly that
// name, then, in a second pass, for one whose name matches ignoring ASCII case.
std::optional<std::string> FindProgram(const std::string& word, const std::string& pathVariable);

// PATH, or where the C library's exec functions search when it is unset.
std::string SearchPathVariable();

// Follows symlinks: a link to a regular file counts.
bool IsRegularFile(const std::string& path);

} // namespace tarnwick
