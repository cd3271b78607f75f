/*
 * Tests IniSettingsStore through modBackup, the code that loads and saves the settings record. It
 * covers where the file lives, defaults for a missing file or key, exact round trips of awkward
 * text, and how hand-written and corrupt files are read. It also checks that keys it does not own
 * are kept, and it checks file modes, ownership and refusal of files others can change. FIFOs and
 * oversized files must fail, and a load must read the file once. The IniStore fixture points a
 * store at a fresh temporary folder and binds a modBackup to it; its helpers read and write the
 * settings file directly, bypassing the store.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/compression_setting.h"
#include "core/modBackup.h"
#include "qt/settings_file_store.h"
#include "support/fake_journal.h"
#include "support/scoped_env.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

// Members are initialised in declaration order: the temporary folder exists before the store takes
// its path, and the store exists before backup binds to it.
class IniStore : public testing::Test {
protected:
    std::string dir() const { return temp.path().toStdString(); }
    std::string file() const { return dir() + "/Tarnwick/Tarnwick.conf"; }
    mode_t mode() const {
        struct stat st {};
        EXPECT_EQ(::stat(file().c_str(), &st), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits, so a regular file with mode 0600 compares equal to 0600.
        return st.st_mode & 07777;
    }
    void writeFile(const QByteArray& content) {
        QDir().mkpath(temp.path() + "/Tarnwick");
        QFile f(QString::fromStdString(file()));
        // ASSERT inside a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray content() const {
        QFile f(QString::fromStdString(file()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir temp;
    IniSettingsStore store{temp.path().toStdString()};
    modBackup backup{store};
};

TEST_F(IniStore, LivesUnderTheConfigFolderGivenOrTheUsersOne) {
    EXPECT_EQ(store.filePath("Tarnwick"), dir() + "/Tarnwick/Tarnwick.conf");

    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string accountHome = account->pw_dir;
    struct Case {
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        std::string folder;
    };
    // An absolute XDG_CONFIG_HOME wins. A relative or empty one falls back to HOME/.config. An
    // unset, empty or relative HOME falls back to the home directory in the password database.
    const Case cases[] = {
        {dir(), "/home/elsewhere", dir()},
        {"relative/config", "/home/someone", "/home/someone/.config"},
        {"", "/home/someone", "/home/someone/.config"},
        {std::nullopt, std::nullopt, accountHome + "/.config"}, // cron with a bare environment, env -i
        {std::nullopt, "", accountHome + "/.config"},
        {std::nullopt, "relative/home", accountHome + "/.config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgConfigHome.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        // Passing std::nullopt unsets the variable for the scope, which is how the cases model a
        // bare environment.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigFolder(), c.folder);
        EXPECT_EQ(IniSettingsStore().filePath("Tarnwick"), c.folder + "/Tarnwick/Tarnwick.conf");
    }
}

TEST_F(IniStore, MissingFileGivesTheDefaultsAndCreatesNothing) {
    // A missing file is a normal first run: the load succeeds with defaults instead of failing.
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.Connect[0], "system");
    EXPECT_EQ(backup.Settings.OracleVer, "02. ORACLE8 for Windows");
    EXPECT_EQ(backup.Settings.FilePath, "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file())));
}

TEST_F(IniStore, TextsSurviveASaveAndALoadExactly) {
    backup.Settings.Connect = {"  scott  ", "p;a=s#s,w\"o'r\\d $(x) `y` @z"};
    backup.Settings.DatabaseName = "";
    backup.Settings.GetTimeHH = "7\r\n";
    backup.Settings.GetTimeMM = " 05";
    backup.Settings.FilePath = "/srv/ﾊﾞｯｸｱｯﾌﾟ/日本語 フォルダ/";
    backup.Settings.BatFilePath = "@after.sh, then [more]\n@Variant(\\0)";
    // The s suffix builds a std::string that keeps the embedded NUL and the byte after it. A plain
    // literal would end at the NUL.
    backup.Settings.OracleVer = "０３．ＯＲＡＣＬＥ８ｉ\tfor Windows\0\xFF"s;
    ASSERT_EQ(backup.SaveSettings(), 0);

    // A second store reads the saved file afresh, so nothing held in memory by the first store can
    // make the comparison pass.
    IniSettingsStore again(dir());
    modBackup loaded(again);
    ASSERT_EQ(loaded.LoadSettings(), 0);
    EXPECT_EQ(loaded.Settings, backup.Settings);
}

TEST_F(IniStore, KeyStoredEmptyStaysEmptyAndMissingKeyGetsItsDefault) {
    // OracleVer is present with an empty value, DatabaseName is absent, so the two cases are told
    // apart.
    writeFile("[Startup]\nOracleVer=\nFilePath=/backup\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.OracleVer, "");
    EXPECT_EQ(backup.Settings.FilePath, "/backup");
    EXPECT_EQ(backup.Settings.DatabaseName, "ExampleDb");
}

TEST_F(IniStore, SavedFileIsPlainText) {
    ASSERT_EQ(backup.LoadSettings(), 0);
    backup.Settings.Connect = {"scott", "ti ger"};
    backup.Settings.FilePath = "C:\\Backup";
    ASSERT_EQ(backup.SaveSettings(), 0);
    // Keys come out sorted, and the two connect strings become Connect0 and Connect1. A blank is
    // written unquoted, while a backslash makes the value quoted with the backslash doubled:
    // C:\Backup is written as "C:\\Backup".
    EXPECT_EQ(content().toStdString(), "[Startup]\nBatFilePath=\nConnect0=scott\nConnect1=ti ger\nDatabaseName=ExampleDb\n"
                                       "FilePath=\"C:\\\\Backup\"\nGetTimeHH=00\nGetTimeMM=00\n"
                                       "OracleVer=02. ORACLE8 for Windows\n");
}

TEST_F(IniStore, HandWrittenValuesAreReadAsWritten) {
    // Blanks around the key, the equals sign and the value are trimmed unless quoted. Unquoted
    // backslashes, including a trailing one, stay literal, and @-prefixed text and the word true
    // stay plain strings.
    writeFile("[Startup]\nConnect1 = pa;ss, word \nConnect0=\"  quoted  \"\nDatabaseName=true\n"
              "FilePath=C:\\Backup\\\nOracleVer=@Variant(\\0\\0\\0\\t)\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.Connect[1], "pa;ss, word");
    EXPECT_EQ(backup.Settings.Connect[0], "  quoted  ");
    EXPECT_EQ(backup.Settings.DatabaseName, "true");
    EXPECT_EQ(backup.Settings.FilePath, "C:\\Backup\\");
    EXPECT_EQ(backup.Settings.OracleVer, "@Variant(\\0\\0\\0\\t)");
}

// Once a value the old reader turned into nested types deep enough to overflow the stack.
TEST_F(IniStore, DeeplyNestedVariantIsJustText) {
    std::string nested = "@Variant(";
    for (int i = 0; i < 15000; ++i) // just under the 1 MiB a settings file may have
        nested += "\\0\\0\\0\\t\\0\\0\\0\\1";
    nested += ")";
    // The whole value, about 240,000 characters, goes on one line so the loader must take it as a
    // single text key.
    writeFile(QByteArray::fromStdString("[Startup]\nGetTimeHH=" + nested + "\n"));
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.GetTimeHH, nested);
}

TEST_F(IniStore, FileWrittenByVersion100Loads) {
    QFile old(QStringLiteral(TARNWICK_FIXTURES "/settings-written-by-1.00.conf"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The fixture is copied into the store's place so the test never writes to the fixture itself.
    writeFile(old.readAll());
    ASSERT_EQ(backup.LoadSettings(), 0);
    SettingsRecord expected;
    expected.Connect = {"  scott ", "p;a=s#s,w\"o'r\\d $(x)"};
    expected.DatabaseName = "orcl";
    expected.GetTimeHH = "7";
    expected.GetTimeMM = "";
    expected.FilePath = "/srv/ﾊﾞｯｸｱｯﾌﾟ/日本語 フォルダ";
    expected.BatFilePath = "/home/scott/バッチ/after backup.sh";
    expected.OracleVer = "03. ORACLE8i for Windows";
    EXPECT_EQ(backup.Settings, expected);
}

TEST_F(IniStore, CorruptFileFailsLoadAndSaveAndIsLeftAsItIs) {
    // An unterminated quote, text after a closing quote, a line without an equals sign, an
    // unclosed group header and bytes that are not UTF-8.
    const QByteArray cases[] = {
        "[Startup]\nConnect1=\"unterminated\nFilePath=/backup\n",
        "[Startup]\nConnect1=\"pass\" word\n",
        "[Startup]\nFilePath /backup\n",
        "[Startup\nFilePath=/backup\n",
        "[Startup]\n\xFF\xFE=not UTF-8\n",
    };
    for (const QByteArray& corrupt : cases) {
        SCOPED_TRACE(corrupt.toStdString());
        writeFile(corrupt);
        // Twice: a failed reading must not be remembered as an empty file.
        EXPECT_EQ(backup.LoadSettings(), 1);
        EXPECT_EQ(backup.LoadSettings(), 1);
        // A save after a failed load must also fail, because writing would replace the user's file
        // with defaults.
        EXPECT_EQ(backup.SaveSettings(), 1);
        EXPECT_EQ(content(), corrupt) << "a corrupt file must not be replaced";
    }
}

TEST_F(IniStore, OtherGroupsAndKeysAreKept) {
    // An unknown group and unknown keys in the Startup group must survive a save.
    // PasswordOnCommandLine is read into the record when present.
    writeFile("[Other]\nkeep=me\n[Startup]\nComment=mine\nPasswordOnCommandLine=1\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.PasswordOnCommandLine, "1");
    ASSERT_EQ(backup.SaveSettings(), 0);
    QFile f(QString::fromStdString(file()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("keep=me"));
    EXPECT_TRUE(content.contains("Comment=mine"));
    EXPECT_TRUE(content.contains("PasswordOnCommandLine=1\n"));

    // A file without the key gets none from the window's save.
    writeFile("[Startup]\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    ASSERT_EQ(backup.SaveSettings(), 0);
    // this->content() names the fixture helper, since the local QByteArray declared above hides
    // it.
    EXPECT_FALSE(this->content().contains("PasswordOnCommandLine"));
}

TEST_F(IniStore, ASaveByTheWindowLeavesTheCompressionKeysAsWritten) {
    writeFile("[Startup]\nFilePath=/srv/backup\nCompression=gzip\nCompressionLevel=2\nMyOwnNote=keep\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    backup.Settings.FilePath = "/srv/elsewhere";
    ASSERT_EQ(backup.SaveSettings(), 0);
    // Reading the compression keys back through the same store shows the window's save left the
    // values the file was given.
    auto setting = ReadCompressionSetting(store);
    ASSERT_TRUE(std::holds_alternative<CompressionSetting>(setting));
    EXPECT_EQ(std::get<CompressionSetting>(setting), (CompressionSetting{CompressionFormat::Gzip, 2}));
    EXPECT_TRUE(content().contains("MyOwnNote=keep"));
    EXPECT_TRUE(content().contains("FilePath=/srv/elsewhere"));
}

TEST_F(IniStore, FileIsOwnerOnlyWhenCreatedAndWhenItWasWider) {
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(mode(), 0600u);

    // A wider mode set by hand must be narrowed again by the next save, not only at creation.
    ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(IniStore, ADirectoryWhereTheFileBelongsFailsLoadAndSave) {
    // mkpath makes a folder at the file's own path, so opening it as a file fails for both load
    // and save.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file())));
    EXPECT_EQ(backup.LoadSettings(), 1);
    EXPECT_EQ(backup.SaveSettings(), 1);
}

TEST_F(IniStore, AFolderThatCannotBeSearchedIsNoFirstRun) {
    // A file where the folder belongs, and a folder that is a loop of links.
    QFile blocker(temp.path() + "/Tarnwick");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(backup.LoadSettings(), 1);
    EXPECT_EQ(backup.SaveSettings(), 1);

    ASSERT_TRUE(QFile::remove(temp.path() + "/Tarnwick"));
    // A link that points at itself fails with a loop error when searched. It must count as a
    // failure, not as a missing folder that means defaults.
    ASSERT_TRUE(QFile::link(temp.path() + "/Tarnwick", temp.path() + "/Tarnwick"));
    EXPECT_EQ(backup.LoadSettings(), 1);
    EXPECT_EQ(backup.SaveSettings(), 1);
}

// Runs `body` in a child process as another user; true when it exited 0.
bool asUser(uid_t uid, const std::function<bool()>& body) {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(uid) == 0 && ::setuid(uid) == 0 && body() ? 0 : 1);
    int status = 0;
    // A failed fork, a signal or a non-zero exit all give false.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr uid_t kOtherUser = 65534;

// The password file decides which batch file runs as us: a file someone else
// can change is refused, and says which file and why.
TEST_F(IniStore, AFileOthersCanChangeIsNotUsed) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string said;
    };
    const std::string folder = dir() + "/Tarnwick";
    // Each case changes one thing: the file's owner, the file's group write bit, the folder's
    // group write bit, or the folder's owner. The text after it is what WhyLoadFailed must
    // contain.
    const Case cases[] = {
        {"another user's file", [&] { ASSERT_EQ(::chown(file().c_str(), kOtherUser, kOtherUser), 0); }, "uid 65534"},
        {"group-writable", [&] { ASSERT_EQ(::chmod(file().c_str(), 0620), 0); }, "chmod go-w " + file()},
        {"in a group-writable folder", [&] { ASSERT_EQ(::chmod(folder.c_str(), 0770), 0); }, "chmod go-w " + folder},
        {"in another user's folder", [&] { ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0); }, folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a file and folder owned by us with modes 0600 and 0700, so
        // earlier cases leave nothing behind.
        writeFile("[Startup]\nFilePath=/backup\nBatFilePath=/tmp/theirs.sh\n");
        ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
        ASSERT_EQ(::chown(file().c_str(), ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), ::getegid()), 0);
        c.arrange();
        // A fresh store and record per case, so a value read earlier cannot fill BatFilePath.
        IniSettingsStore fresh{dir()};
        modBackup loaded{fresh};
        EXPECT_EQ(loaded.LoadSettings(), 1);
        EXPECT_EQ(loaded.Settings.BatFilePath, "");
        EXPECT_NE(loaded.WhyLoadFailed().find(c.said), std::string::npos) << loaded.WhyLoadFailed();
    }
}

TEST_F(IniStore, AFileOthersCanReadIsNarrowedWhenLoaded) {
    writeFile("[Startup]\nConnect1=tiger\n");
    ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
    FakeJournal journal;
    IniSettingsStore noted{dir(), &journal};
    modBackup loaded{noted};
    ASSERT_EQ(loaded.LoadSettings(), 0);
    EXPECT_EQ(loaded.Settings.Connect[1], "tiger");
    EXPECT_EQ(mode(), 0600u);
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].field("file"), file());
    // The journal records the mode as the four-digit octal text it had before narrowing, 0644
    // here.
    EXPECT_EQ(journal.entries[0].field("mode"), "0644");
}

TEST_F(IniStore, AFIFOOrAHugeFileFailsTheLoadAtOnce) {
    QDir().mkpath(temp.path() + "/Tarnwick");
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    // Bounded: a reader stuck on the FIFO is freed by a writer after a while.
    std::atomic<bool> done{false};
    // Polls for up to 100 times 100 ms, ten seconds, then opens the FIFO for writing. This
    // releases a reader blocked on opening it, and closing at once gives that reader end of file.
    // With O_NONBLOCK the open fails harmlessly when nobody is reading.
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            int fd = ::open(file().c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    EXPECT_EQ(backup.LoadSettings(), 1);
    done = true;
    watchdog.join();
    EXPECT_NE(store.whyUnreadable().find(file()), std::string::npos);

    ASSERT_EQ(::unlink(file().c_str()), 0);
    // The filler alone is kMaxFileBytes long, so with the header the file is over the limit by the
    // header's length.
    writeFile("[Startup]\nConnect0=scott\n" + QByteArray(IniSettingsStore::kMaxFileBytes, '#'));
    ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
    EXPECT_EQ(backup.LoadSettings(), 1);
    EXPECT_NE(store.whyUnreadable().find("1 MiB"), std::string::npos) << store.whyUnreadable();
}

// Bytes this process has read so far, as the kernel counts them.
long long bytesReadByUs() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    // The file is name and value pairs; rchar counts bytes read by this process through read
    // calls, including this very file. Returns -1 where the kernel offers no such counts.
    while (io >> name >> value) {
        if (name == "rchar:")
            return value;
    }
    return -1;
}

// Eight keys once meant eight reads and parses of the whole file.
TEST_F(IniStore, ALoadReadsTheFileOnce) {
    writeFile("[Startup]\nConnect0=scott\n" + QByteArray(512 * 1024, '#') + "\nFilePath=/backup\n");
    ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
    const long long before = bytesReadByUs();
    ASSERT_GE(before, 0) << "no read counts here";
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.FilePath, "/backup");
    // The filler is 512 KiB, so one read of the file stays under 1 MiB while two would pass it.
    EXPECT_LT(bytesReadByUs() - before, 2 * 512 * 1024);
    // A file changed since is read again.
    writeFile("[Startup]\nFilePath=/elsewhere\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.FilePath, "/elsewhere");
}

// Root saving with a user's home (sudo -E) must leave that user able to read it.
TEST_F(IniStore, RootsSaveLeavesTheFileAndItsFolderTheirOwners) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files away";
    // A home of another user without any settings yet.
    const std::string home = dir() + "/home";
    // The other user's home exists but has no .config, so the save has to create two folders and
    // the file.
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), kOtherUser, kOtherUser), 0);
    IniSettingsStore theirs{home + "/.config"};
    modBackup backupOfTheirs{theirs};
    ASSERT_EQ(backupOfTheirs.SaveSettings(), 0);
    // Each created folder and the file must belong to the home's owner, uid and gid alike, not to
    // root.
    for (const std::string& made : {home + "/.config", home + "/.config/Tarnwick", theirs.filePath("Tarnwick")}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_uid, kOtherUser) << made;
        EXPECT_EQ(st.st_gid, kOtherUser) << made;
    }
    // Their file, replaced by a later save, stays theirs and readable by them.
    ASSERT_EQ(backupOfTheirs.SaveSettings(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(theirs.filePath("Tarnwick").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string path = theirs.filePath("Tarnwick");
    // Opening the temporary folder for others lets the other user pass through it to reach the
    // file.
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    EXPECT_TRUE(asUser(kOtherUser, [&] { return ::access(path.c_str(), R_OK | W_OK) == 0; }));
}

} // namespace
} // namespace tarnwick
