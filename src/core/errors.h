#pragma once

#include <string>

#include "interfaces/error_info.h"

namespace tarnwick {

// The refusal of an export whose dump file another running export still writes:
// two writers would leave a corrupt dump.
ErrorInfo FileInUseError(const std::string& file);
// Whether an error is that refusal rather than a failure.
bool IsFileInUse(const ErrorInfo& error);

// A version entry whose first two characters are none of "03", "02", "01"
// selects no export program: without this the launch of the empty command line
// would be reported as a missing file, like a missing export utility.
ErrorInfo UnknownVersionError(const std::string& versionEntry);

} // namespace tarnwick
