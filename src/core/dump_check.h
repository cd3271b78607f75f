#pragma once

#include <string>

#include "interfaces/backup_files.h"

namespace tarnwick {

// A look at the dump an export that reported success left behind: a wrong
// folder, a full disk the utility did not notice or a stand-in script would
// otherwise pass for a backup.
struct DumpCheck {
    enum class Kind {
        Good,          // there, not empty, and it begins as an export's dump does
        Missing,       // not there, empty, or not a plain file
        UnknownHeader, // there, but not beginning as we know dumps to begin
    };
    Kind kind = Kind::Good;
    std::string finding; // the line that says what is wrong; empty when Good
};

DumpCheck CheckDump(BackupFiles& files, const std::string& dump);

} // namespace tarnwick
