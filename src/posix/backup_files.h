#pragma once

#include "interfaces/backup_files.h"

namespace tarnwick {

// Dumps on the local file system; the dump's lock is the one the
// launcher hands to the export (dump_lock.h).
class PosixBackupFiles : public BackupFiles {
public:
    Look look(const std::string& path, std::size_t headBytes) override;
    int rename(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    Locked underDumpLock(const std::string& dump, const std::function<void()>& work) override;
};

} // namespace tarnwick
