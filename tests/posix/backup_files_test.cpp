/*
 * Tests PosixBackupFiles, the file operations used on dumps. look inspects a path without blocking
 * and reports whether it exists, whether it is regular, whether it is a symlink, its ours flag,
 * its size and up to the requested number of leading bytes. rename and remove return 0 or the
 * errno. underDumpLock runs a callback only while holding the same exclusive lock an export takes
 * through dump_lock, and reports Done, HeldElsewhere or NotPossible.
 */
#include "posix/backup_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "posix/dump_lock.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

TEST(PosixBackupFiles, LooksWithoutEverWaiting) {
    TempDir temp;
    const fs::path dump = temp.path() / "Exp80_scott.dmp", fifo = temp.path() / "fifo.dmp";
    // Three binary bytes, a 17-byte header line and "rest" make 3 + 17 + 4 = 24 bytes, the size
    // checked below.
    std::ofstream(dump, std::ios::binary) << std::string("\x03\x00\x01", 3) << "EXPORT:V08.00.05\nrest";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(dump, temp.path() / "link.dmp");
    fs::create_symlink(temp.path() / "gone", temp.path() / "dangling.dmp");
    PosixBackupFiles files;

    // Asking for 11 bytes gives the three binary bytes and the first eight characters of the
    // header.
    BackupFiles::Look plain = files.look(dump, 11);
    EXPECT_TRUE(plain.exists && plain.regular && !plain.symlink && plain.ours);
    EXPECT_EQ(plain.size, 24u);
    EXPECT_EQ(plain.head, std::string("\x03\x00\x01", 3) + "EXPORT:V");
    BackupFiles::Look link = files.look((temp.path() / "link.dmp").string(), 3);
    // exists and regular describe the link's target, while the symlink flag still tells the caller
    // that a link was given.
    EXPECT_TRUE(link.exists && link.regular && link.symlink);
    BackupFiles::Look dangling = files.look((temp.path() / "dangling.dmp").string(), 3);
    // A dangling link exists as a name but does not count as regular.
    EXPECT_TRUE(dangling.exists && !dangling.regular);
    EXPECT_FALSE(files.look((temp.path() / "none").string(), 3).exists);
    // A second name for the file: whoever holds it could change what we keep.
    fs::create_hard_link(dump, temp.path() / "second-name.dmp");
    // This is the same path that was ours before; a second hard link alone turns the flag false.
    EXPECT_FALSE(files.look(dump.string(), 3).ours);

    // Nobody ever writes into this FIFO: a reader that opened it for good would hang here.
    BackupFiles::Look pipe = files.look(fifo.string(), 3);
    EXPECT_TRUE(pipe.exists && !pipe.regular);
}

TEST(PosixBackupFiles, RenamesAndRemovesTellTheirErrors) {
    TempDir temp;
    const std::string dump = (temp.path() / "Exp80_scott.dmp").string();
    std::ofstream(dump) << "x";
    PosixBackupFiles files;
    EXPECT_EQ(files.rename(dump, dump + ".prev"), 0);
    EXPECT_TRUE(fs::exists(dump + ".prev"));
    // The second rename finds no source, and the errno is returned as a value rather than thrown.
    EXPECT_EQ(files.rename(dump, dump + ".prev"), ENOENT);
    EXPECT_EQ(files.remove(dump + ".prev"), 0);
    EXPECT_EQ(files.remove(dump + ".prev"), ENOENT);
}

TEST(PosixBackupFiles, WorksUnderTheLockAnExportWouldHold) {
    TempDir temp;
    const std::string dump = (temp.path() / "Exp80_scott.dmp").string();
    PosixBackupFiles files;
    bool ran = false;
    EXPECT_EQ(files.underDumpLock(dump, [&] {
        ran = true;
        Fd other;
        // Inside the callback, a second try at the export's lock file reports InUse, which proves
        // the lock is held for the whole call.
        EXPECT_EQ(LockExclusively(ExclusiveLockFileFor(dump), other), LockOutcome::InUse);
    }), BackupFiles::Locked::Done);
    EXPECT_TRUE(ran);

    Fd exportsLock;
    ASSERT_EQ(LockExclusively(ExclusiveLockFileFor(dump), exportsLock), LockOutcome::Taken);
    ran = false;
    // While the lock is held on another descriptor, underDumpLock refuses and the callback never
    // runs.
    EXPECT_EQ(files.underDumpLock(dump, [&] { ran = true; }), BackupFiles::Locked::HeldElsewhere);
    EXPECT_FALSE(ran);
    // A lock file in a missing folder cannot be created. That is reported as NotPossible, distinct
    // from HeldElsewhere.
    EXPECT_EQ(files.underDumpLock("/nonexistent-folder/x.dmp", [&] { ran = true; }),
              BackupFiles::Locked::NotPossible);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace tarnwick
