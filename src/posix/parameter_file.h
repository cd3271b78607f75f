#pragma once

#include <string>
#include <string_view>

#include "posix/descriptor.h"

namespace tarnwick {

// A file for one program's eyes only, such as the parameter file that carries a
// password. It exists in memory only: no name in any folder, nothing to remove
// after a crash, gone when the last descriptor to it closes. Its text is sealed
// once written, so nothing can change, shorten or lengthen it; it is readable by
// its owner only, and through /proc only by processes of the same user.
//
// Returns 0 and the close-on-exec descriptor in `fd`, or the errno that stopped it.
int MakeSealedFile(std::string_view text, Fd& fd);

// The name under which a program that inherited `fd` opens it afresh, from the
// start, as often as it likes.
std::string InheritedFileName(int fd);

} // namespace tarnwick
