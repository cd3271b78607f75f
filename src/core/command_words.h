#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Splits a command line the way the export utilities' home platform does, with no
// shell in between: runs of blanks (space, tab) separate words; a stretch in double
// quotes keeps its blanks inside one word and the quotes themselves are dropped.
// Nothing else has a meaning, so $(...), ;, |, & and backquotes stay literal.
std::vector<std::string> SplitCommandWords(std::string_view commandLine);

} // namespace tarnwick
