#pragma once

#include <map>
#include <set>
#include <string>

#include "interfaces/backup_files.h"

namespace tarnwick {

// Plain files held in memory, by path. Locks are free unless a test says that
// another run holds one; an operation on a path listed in `failures` fails with
// that errno.
class FakeBackupFiles : public BackupFiles {
public:
    Look look(const std::string& path, std::size_t headBytes) override;
    int rename(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    Locked underDumpLock(const std::string& dump, const std::function<void()>& work) override;

    bool has(const std::string& path) const { return files.count(path) > 0; }

    std::map<std::string, std::string> files;
    std::set<std::string> symlinks;      // names that are symlinks to a plain file
    std::set<std::string> othersFiles;   // names another user made
    std::set<std::string> heldElsewhere; // dumps whose lock another run holds
    std::map<std::string, int> failures;
    int locksTaken = 0;
    bool insideLock = false;
};

} // namespace tarnwick
