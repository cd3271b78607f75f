#pragma once

#include <string>

#include "interfaces/journal.h"

namespace tarnwick {

// "event: name=value name=value". A value that is empty or holds a blank, a quote,
// a backslash, '=' or a control character is written in double quotes with
// backslash escapes, so that a folder name with a line break in it cannot start a
// line of its own.
std::string JournalLine(const JournalEntry& entry);

} // namespace tarnwick
