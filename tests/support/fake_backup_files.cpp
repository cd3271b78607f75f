/*
 * An in-memory BackupFiles: look reports on map entries, while rename and remove move or drop them
 * unless a path has a scripted errno in failures. underDumpLock runs work inline unless the dump
 * is listed as held elsewhere. locksTaken and insideLock let tests see whether work ran, and
 * whether it ran under the lock.
 */
#include "support/fake_backup_files.h"

#include <cerrno>

namespace tarnwick {

BackupFiles::Look FakeBackupFiles::look(const std::string& path, std::size_t headBytes) {
    Look look;
    auto found = files.find(path);
    // A missing path gets the Look exactly as default-constructed.
    if (found == files.end())
        return look;
    look.exists = look.regular = true;
    look.symlink = symlinks.count(path) > 0;
    look.ours = othersFiles.count(path) == 0;
    look.size = found->second.size();
    // substr clamps, so a 10-byte file with headBytes 4 gives 4 bytes, and with headBytes 50 gives
    // all 10.
    look.head = found->second.substr(0, headBytes);
    return look;
}

int FakeBackupFiles::rename(const std::string& from, const std::string& to) {
    // Both paths are checked before anything moves, so a scripted failure leaves files unchanged.
    for (const std::string& path : {from, to}) {
        if (auto failure = failures.find(path); failure != failures.end())
            return failure->second;
    }
    auto found = files.find(from);
    if (found == files.end())
        return ENOENT;
    std::string content = std::move(found->second);
    files.erase(found);
    // An existing target is overwritten.
    files[to] = std::move(content);
    return 0;
}

int FakeBackupFiles::remove(const std::string& path) {
    if (auto failure = failures.find(path); failure != failures.end())
        return failure->second;
    return files.erase(path) ? 0 : ENOENT;
}

BackupFiles::Locked FakeBackupFiles::underDumpLock(const std::string& dump, const std::function<void()>& work) {
    // A held lock means work never runs and locksTaken stays unchanged.
    if (heldElsewhere.count(dump))
        return Locked::HeldElsewhere;
    ++locksTaken;
    insideLock = true;
    work();
    insideLock = false;
    return Locked::Done;
}

} // namespace tarnwick
