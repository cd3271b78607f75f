/*
 * Checks that InstanceLock lets only one running instance use a given settings file. The fixture
 * creates a fresh settings file in a temporary config tree before each test. Tests then build
 * locks from other spellings of that path, from a forked holder, from paths that cannot be
 * created, and over a FIFO or link placed at the lock file's path. They read state(), problem()
 * and lockFile(). Paths that cannot be used give Unavailable or Refused with a readable problem
 * text, not a failure, and the lock must end when its holder is destroyed or killed.
 */
#include "posix/instance_lock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

using State = InstanceLock::State;

class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override {
        // The settings file must exist, with its folders, before any test locks settingsFile().
        fs::create_directories(temp.path() / "config/Tarnwick");
        std::ofstream(settingsFile()) << "[Startup]\n";
    }
    std::string settingsFile() const { return (temp.path() / "config/Tarnwick/Tarnwick.conf").string(); }

    TempDir temp;
};

TEST_F(InstanceLockTest, EverySpellingOfOneFileMeetsTheSameLock) {
    fs::create_directory_symlink(temp.path() / "config", temp.path() / "linked-config");
    fs::create_symlink(settingsFile(), temp.path() / "settings-link.conf");
    InstanceLock first(settingsFile());
    ASSERT_EQ(first.state(), State::Held) << first.problem();

    // A directory link, a doubled slash with "..", a trailing slash and a file link all name the
    // same file, so each must meet the lock held by first, not take a separate one.
    const std::string spellings[] = {
        (temp.path() / "linked-config/Tarnwick/Tarnwick.conf").string(),
        (temp.path() / "config//Tarnwick/../Tarnwick/Tarnwick.conf").string(),
        settingsFile() + "/",
        (temp.path() / "settings-link.conf").string(),
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        // Each temporary lock is made and dropped within one expression, while first still holds
        // the lock.
        EXPECT_EQ(InstanceLock(spelling).state(), State::HeldElsewhere);
    }
}

TEST_F(InstanceLockTest, OtherSettingsFilesRunSideBySide) {
    InstanceLock first(settingsFile());
    ASSERT_EQ(first.state(), State::Held);
    // A second set-up: another XDG_CONFIG_HOME, whose folder does not exist yet.
    std::string other = (temp.path() / "other-config/Tarnwick/Tarnwick.conf").string();
    // other's folder does not exist yet. Taking the lock creates it, and the checks below require
    // mode 0700 for the folder and 0600 for the lock file.
    InstanceLock second(other);
    EXPECT_EQ(second.state(), State::Held) << second.problem();
    EXPECT_EQ(fs::status(temp.path() / "other-config/Tarnwick").permissions() & fs::perms::all, fs::perms::owner_all)
        << "nobody else may create files beside the password";
    EXPECT_EQ(fs::status(second.lockFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(InstanceLockTest, ReleasedWhenTheHolderEndsOrIsKilled) {
    {
        InstanceLock first(settingsFile());
        ASSERT_EQ(first.state(), State::Held);
    }
    // first went out of scope just above, so a new lock being Held shows that destruction releases
    // the lock.
    EXPECT_EQ(InstanceLock(settingsFile()).state(), State::Held) << "a closed instance leaves nothing behind";

    // The pipe makes the parent wait until the child has tried for the lock; without it, the
    // HeldElsewhere check could run before the child held anything.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        InstanceLock lock(settingsFile());
        // 'H' or 'x' tells the parent whether the child really got the lock, so a failure there is
        // not mistaken for the parent's result.
        char state = lock.state() == State::Held ? 'H' : 'x';
        (void)!write(ready[1], &state, 1);
        // pause keeps the child, and its lock, alive until the SIGKILL below.
        pause();
        _exit(0);
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 'H');
    EXPECT_EQ(InstanceLock(settingsFile()).state(), State::HeldElsewhere);

    // SIGKILL runs no destructor in the holder, so the Held result after it cannot rest on any
    // cleanup code of the holder's.
    kill(holder, SIGKILL);
    int status = 0;
    // The holder is reaped before the check, so it has fully ended when the next lock is tried.
    waitpid(holder, &status, 0);
    EXPECT_EQ(InstanceLock(settingsFile()).state(), State::Held) << "a killed instance must not block the next start";
}

TEST_F(InstanceLockTest, AFolderThatCannotHoldTheLockIsReportedNotFatal) {
    // A file where the settings folder belongs: nothing can be created there.
    std::ofstream(temp.path() / "blocked") << "";
    // "blocked" is a plain file, so no folder can be created under it; problem() must name that
    // path.
    InstanceLock lock((temp.path() / "blocked/Tarnwick/Tarnwick.conf").string());
    EXPECT_EQ(lock.state(), State::Unavailable);
    EXPECT_NE(lock.problem().find("blocked"), std::string::npos) << lock.problem();
    // An empty path and "/" also give Unavailable instead of throwing or locking something.
    EXPECT_EQ(InstanceLock("").state(), State::Unavailable) << "an account without a home has no settings path";
    EXPECT_EQ(InstanceLock("/").state(), State::Unavailable);
}

// What another user of a shared settings folder may put where the lock file
// goes: nothing that is not a plain file is used, and the open never waits.
TEST_F(InstanceLockTest, APlantedFIFOOrLinkIsRefusedAtOnce) {
    // The lock file sits beside the settings file, under the settings name with ".instance.lock"
    // added.
    const std::string lockFile = settingsFile() + ".instance.lock";
    struct Case {
        const char* name;
        void (*plant)(const std::string&, const fs::path&);
    };
    // Opening a FIFO for reading blocks until there is a writer, so any open that waits would hang
    // here. Following the link would create "elsewhere", which the last check forbids.
    const Case cases[] = {
        {"FIFO", [](const std::string& file, const fs::path&) { ASSERT_EQ(mkfifo(file.c_str(), 0666), 0); }},
        {"symlink", [](const std::string& file, const fs::path& dir) { fs::create_symlink(dir / "elsewhere", file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Anything planted by the previous case is removed first, so each case meets only its own
        // object.
        fs::remove(lockFile);
        c.plant(lockFile, temp.path());
        InstanceLock lock(settingsFile());
        EXPECT_EQ(lock.state(), State::Refused);
        // The problem text must give the lock file's full path after the label the message uses.
        EXPECT_NE(lock.problem().find("ロックファイル " + lockFile), std::string::npos) << lock.problem();
        EXPECT_FALSE(fs::exists(temp.path() / "elsewhere"));
    }
}

} // namespace
} // namespace tarnwick
