#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// The program a command word names: a word with '/' is a path; otherwise the
// directories of `pathVariable` are searched in order, and the first one that holds
// an executable file of that name wins: of exactly that name, or else of one that
// matches it ignoring ASCII case.
std::optional<std::string> FindProgram(const std::string& word, const std::string& pathVariable);

// PATH, or where the C library's exec functions search when it is unset.
std::string SearchPathVariable();

// Follows symlinks: a link to a regular file counts.
bool IsRegularFile(const std::string& path);

} // namespace tarnwick
