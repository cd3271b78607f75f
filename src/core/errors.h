#pragma once

#include <string>

#include "interfaces/error_info.h"

namespace tarnwick {

// A failed system call as the user sees it: the errno, "Tarnwick" as the
// source and the system's message.
ErrorInfo SystemError(int number);

// A program word that names no executable file in any folder of the search
// path: the report names both, since a cron job's PATH is rarely the one the
// user tried the program with.
ErrorInfo ProgramNotFoundError(const std::string& program, const std::string& searchPath);

// A backup folder that cannot take the dump (missing, not a folder, not
// writable). Refused before the launch: the export would only fail later, in a
// log that nobody reads at night.
ErrorInfo BackupFolderError(const std::string& folder, int number);

// A failure to start the batch file, with the file named in front of the reason.
ErrorInfo BatchFileError(const std::string& path, ErrorInfo error);

// The refusal of an export whose dump file another running export still writes:
// two writers would leave a corrupt dump.
ErrorInfo FileInUseError(const std::string& file);
// Whether an error is that refusal rather than a failure.
bool IsFileInUse(const ErrorInfo& error);

} // namespace tarnwick
