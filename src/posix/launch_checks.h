#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interfaces/error_info.h"

namespace tarnwick {

// What is looked at before a process is started: the files it will write, the
// folder its dump goes to, and whether the program may run at all. Each check
// gives the refusal the user reads, or nothing.

// Whether a file reads as text (no NUL, not an ELF header) in its first bytes.
bool LooksLikeText(const std::string& path);

// A system error whose description is our own sentence.
ErrorInfo OwnError(int number, const std::string& text);

// The names the process will write and the folders they sit in, looked at just
// before it starts; `shared` collects folders worth a warning.
std::optional<ErrorInfo> RefuseUnsafeWrites(const std::vector<std::string>& files, std::vector<std::string>& shared);

// 0 when files can be made in `folder` by us, otherwise the errno that says why not.
int FolderProblem(const std::string& folder);

// The refusal of a backup folder that cannot take the dump, naming it.
ErrorInfo BackupFolderError(const std::string& folder, int number);

// A program file on a noexec mount is refused rather than handed to sh.
std::optional<ErrorInfo> RefuseNoexecProgram(const std::string& program);

} // namespace tarnwick
