#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Removes leading and trailing blanks (U+0020 only, as the stored values expect:
// tabs and full-width blanks are kept).
std::string TrimBlanks(std::string_view text);

} // namespace tarnwick
