#pragma once

#include <string>

#include "interfaces/error_info.h"

namespace tarnwick {

// A failed system call as the user sees it: the errno, "Tarnwick" as the
// source and the system's message.
ErrorInfo SystemError(int number);

// The refusal of an export whose dump file another running export still writes:
// two writers would leave a corrupt dump. The lock file is named too, so that
// whoever holds it can be found (fuser -v <lock file>).
ErrorInfo FileInUseError(const std::string& file, const std::string& lockFile);
// Whether an error is that refusal rather than a failure.
bool IsFileInUse(const ErrorInfo& error);

// A start held back because a file or folder it depends on is not safe to use:
// `number` is the errno that fits best, `text` names the file and says why.
ErrorInfo RefusalError(int number, const std::string& text);
// Whether an error is a refusal (including FileInUseError) rather than a failure
// of the launch itself.
bool IsRefusal(const ErrorInfo& error);

} // namespace tarnwick
