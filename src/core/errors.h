#pragma once

#include <string>

#include "interfaces/error_info.h"

namespace tarnwick {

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

// The C library's text for an errno in the process locale: for the system log,
// whose lines are not shown in a report box.
std::string ErrnoText(int number);

// A version entry whose first two characters are none of "03", "02", "01"
// selects no export program: without this the launch of the empty command line
// would be reported as a missing file, like a missing export utility.
ErrorInfo UnknownVersionError(const std::string& versionEntry);

} // namespace tarnwick
