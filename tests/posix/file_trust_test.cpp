#include "posix/file_trust.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/errors.h"
#include "posix/dump_lock.h"
#include "posix/process_launcher.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

const fs::path kFixtures = TARNWICK_FIXTURES;

// Who else may rename names in the folders an export writes into, from the
// folder itself up to "/".
TEST(CheckWrittenFolder, RefusesFoldersAnyoneMayRenameInAndNotesSharedOnes) {
    TempDir temp;
    const fs::path team = temp.path() / "team", mine = team / "mine";
    fs::create_directories(mine);
    struct Case {
        const char* name;
        mode_t team;
        bool refused;
        bool warned;
    };
    const Case cases[] = {
        {"private", 0700, false, false},
        {"a team's folder with set-group-id and sticky bits", 03770, false, false},
        {"a team's folder without the sticky bit", 02770, false, true},
        {"writable by all with the sticky bit, like /tmp", 01777, false, false},
        {"writable by all without the sticky bit", 0777, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(team.c_str(), c.team), 0);
        // The folder above the one written into counts as much as that one.
        for (const fs::path& folder : {team, mine}) {
            FolderCheck check = CheckWrittenFolder(folder.string());
            EXPECT_EQ(bool(check.refusal), c.refused) << folder;
            if (check.refusal) {
                EXPECT_NE(check.refusal->find("chmod +t " + team.string()), std::string::npos) << *check.refusal;
            }
            EXPECT_EQ(check.warnings, c.warned ? std::vector<std::string>{team.string()} : std::vector<std::string>{});
        }
    }
}

// A dump name too long for a lock file beside it once skipped the lock.
TEST(DumpLock, ALongDumpNameStillGetsALock) {
    TempDir temp;
    const std::string dump = (temp.path() / ("Exp80_" + std::string(240, 'u') + ".dmp")).string();
    const std::string lockFile = ExclusiveLockFileFor(dump);
    EXPECT_LE(fs::path(lockFile).filename().string().size(), 255u);
    EXPECT_EQ(fs::path(lockFile).parent_path(), temp.path());
    EXPECT_EQ(ExclusiveLockFileFor(dump), lockFile) << "the same name every time";
    EXPECT_NE(ExclusiveLockFileFor(dump + "x"), lockFile);

    Fd first, second;
    ASSERT_EQ(LockExclusively(lockFile, first), LockOutcome::Taken);
    EXPECT_EQ(LockExclusively(lockFile, second), LockOutcome::InUse);
    // Short names keep their readable lock file.
    EXPECT_EQ(ExclusiveLockFileFor((temp.path() / "Exp80_scott.dmp").string()),
              (temp.path() / ".Exp80_scott.dmp.lock").string());
}

// Another member of a shared backup folder must be able to open the lock file
// we made, whatever our umask, or every backup of theirs would be refused.
TEST(DumpLock, ALockFileWeMakeCanBeOpenedByOthers) {
    TempDir temp;
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    const std::string lockFile = ExclusiveLockFileFor((temp.path() / "Exp80_scott.dmp").string());
    mode_t previous = umask(077);
    {
        Fd fd;
        ASSERT_EQ(LockExclusively(lockFile, fd), LockOutcome::Taken);
    }
    umask(previous);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Fd fd;
        _exit(setgid(65534) == 0 && setuid(65534) == 0 && LockExclusively(lockFile, fd) == LockOutcome::Taken ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not take the lock";
}

// A script on a file system mounted noexec once ran through sh although running
// it directly is refused. Done in a child with a mount namespace of its own, so
// that nothing stays mounted whatever happens.
TEST(BatchFile, OneOnANoexecFileSystemIsRefused) {
    TempDir temp;
    const fs::path mountPoint = temp.path() / "noexec", record = temp.path() / "record";
    fs::create_directory(mountPoint);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mountPoint.c_str(), "tmpfs", MS_NOEXEC, "size=64k") != 0)
            _exit(77);
        const fs::path script = mountPoint / "after.sh";
        std::ofstream(script) << "#!/bin/sh\n: > " << record.string() << "\n";
        fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
        PosixLauncher launcher;
        LaunchRequest request;
        request.commandLine = script.string();
        request.wholeLineMayNameAFile = true;
        request.ourProgramOnly = true;
        LaunchResult result = launcher.launch(request);
        const auto* error = std::get_if<ErrorInfo>(&result);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bool ran = fs::exists(record);
        _exit(error && error->number == EACCES && error->description.find("noexec") != std::string::npos && !ran ? 0
                                                                                                                 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the script was handed to sh, or the refusal did not say why";
}

} // namespace
} // namespace tarnwick
