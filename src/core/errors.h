#pragma once

#include <string>

#include "interfaces/error_info.h"

namespace tarnwick {

// A failed system call as the user sees it: the errno, "Tarnwick" as the
// source and the system's message.
ErrorInfo SystemError(int number);

// The refusal of an export whose dump file another running export still writes:
// two writers would leave a corrupt dump.
ErrorInfo FileInUseError(const std::string& file);
// Whether an error is that refusal rather than a failure.
bool IsFileInUse(const ErrorInfo& error);

} // namespace tarnwick
