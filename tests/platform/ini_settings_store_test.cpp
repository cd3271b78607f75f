/*
 * Tests IniSettingsStore by way of modBackup, which loads and saves its Settings through the
 * store. Each test gets a fresh temporary folder that is handed to the store as its config root,
 * so the settings file is <temp>/Tarnwick/Tarnwick.conf. Helpers write that file by hand or read
 * back its permission bits. The tests cover defaults for a missing file, exact round trips of
 * awkward texts, empty versus absent keys, and keeping groups and keys the store does not know.
 * They also cover owner-only permissions and the status 1 that LoadSettings and SaveSettings
 * return when a path component has the wrong type.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/modBackup.h"
#include "platform/ini_settings_store.h"

namespace tarnwick {
namespace {

class IniStore : public testing::Test {
protected:
    std::string dir() const { return temp.path().toStdString(); }
    std::string file() const { return dir() + "/Tarnwick/Tarnwick.conf"; }
    // Masking with 07777 compares only the permission, setuid, setgid and sticky bits, not the
    // file type bits. A failed stat is reported as a test failure, and the zeroed mode is still
    // returned.
    mode_t mode() const {
        struct stat st {};
        EXPECT_EQ(::stat(file().c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    // The Tarnwick folder is created first because QFile::open does not create missing parent
    // folders.
    void writeFile(const QByteArray& content) {
        QDir().mkpath(temp.path() + "/Tarnwick");
        QFile f(QString::fromStdString(file()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir temp;
    // Member order matters. temp is built before store, so the folder exists when the store takes
    // its path, and backup is built from a store that is already constructed. Destruction runs in
    // reverse, so backup goes first.
    IniSettingsStore store{temp.path().toStdString()};
    modBackup backup{store};
};

TEST_F(IniStore, LivesUnderTheConfigFolderGivenOrXdgConfigHome) {
    EXPECT_EQ(store.filePath("Tarnwick"), dir() + "/Tarnwick/Tarnwick.conf");
    // XDG_CONFIG_HOME is pointed at the same folder, so a store built without a folder must
    // resolve to the same file as one given dir().
    setenv("XDG_CONFIG_HOME", dir().c_str(), 1);
    EXPECT_EQ(IniSettingsStore().filePath("Tarnwick"), file());
}

TEST_F(IniStore, MissingFileGivesTheDefaultsAndCreatesNothing) {
    // 0 means success here; the failure tests below expect 1.
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.Connect[0], "system");
    EXPECT_EQ(backup.Settings.OracleVer, "02. ORACLE8 for Windows");
    EXPECT_EQ(backup.Settings.FilePath, "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file())));
}

TEST_F(IniStore, TextsSurviveASaveAndALoadExactly) {
    // Leading and trailing blanks and characters such as ; = # , quotes, backslash, $, backtick
    // and @ must come back unchanged, whatever quoting or escaping the store applies on disk.
    backup.Settings.Connect = {"  scott  ", "p;a=s#s,w\"o'r\\d $(x) `y` @z"};
    backup.Settings.DatabaseName = "";
    backup.Settings.GetTimeHH = "7";
    // Numbers held as text keep their leading blank or zero, so " 05" must not turn into 5.
    backup.Settings.GetTimeMM = " 05";
    backup.Settings.FilePath = "/srv/ﾊﾞｯｸｱｯﾌﾟ/日本語 フォルダ/";
    backup.Settings.BatFilePath = "@after.sh, then [more]";
    // Half-width and full-width characters and a tab check that non-ASCII and control characters
    // survive too.
    backup.Settings.OracleVer = "０３．ＯＲＡＣＬＥ８ｉ\tfor Windows";
    ASSERT_EQ(backup.SaveSettings(), 0);

    // A second store and a second modBackup read the file fresh, so the comparison cannot be
    // passed by values cached in memory.
    IniSettingsStore again(dir());
    modBackup loaded(again);
    ASSERT_EQ(loaded.LoadSettings(), 0);
    EXPECT_EQ(loaded.Settings, backup.Settings);
}

TEST_F(IniStore, KeyStoredEmptyStaysEmptyAndMissingKeyGetsItsDefault) {
    // OracleVer is present with an empty value and DatabaseName is absent. The first must load as
    // "", while the second falls back to its default.
    writeFile("[Startup]\nOracleVer=\nFilePath=/backup\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.OracleVer, "");
    EXPECT_EQ(backup.Settings.FilePath, "/backup");
    EXPECT_EQ(backup.Settings.DatabaseName, "ExampleDb");
}

TEST_F(IniStore, HandWrittenValuesAreReadAsText) {
    // The expected "a,b" shows that an unquoted comma splits the value into trimmed parts that are
    // joined back by a bare comma. The quotes around Connect0 are stripped while its inner blanks
    // stay, and true stays plain text.
    writeFile("[Startup]\nConnect1=a, b\nConnect0=\"  quoted  \"\nDatabaseName=true\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.Connect[1], "a,b");
    EXPECT_EQ(backup.Settings.Connect[0], "  quoted  ");
    EXPECT_EQ(backup.Settings.DatabaseName, "true");
}

TEST_F(IniStore, OtherGroupsAndKeysAreKept) {
    // The file holds a foreign group and an unknown key inside Startup, and saving must rewrite
    // the file without dropping either of them.
    writeFile("[Other]\nkeep=me\n[Startup]\nComment=mine\n");
    ASSERT_EQ(backup.SaveSettings(), 0);
    QFile f(QString::fromStdString(file()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("keep=me"));
    EXPECT_TRUE(content.contains("Comment=mine"));
}

TEST_F(IniStore, FileIsOwnerOnlyWhenCreatedAndWhenItWasWider) {
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(mode(), 0600u);

    // Widening the mode to 0644 between the two saves checks that a save also tightens an existing
    // file, not only a newly created one.
    ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(IniStore, ADirectoryWhereTheFileBelongsFailsLoadAndSave) {
    // A folder sitting at the settings file's own path makes both the read and the write fail.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file())));
    EXPECT_EQ(backup.LoadSettings(), 1);
    EXPECT_EQ(backup.SaveSettings(), 1);
}

TEST_F(IniStore, AFileWhereTheFolderBelongsFailsSave) {
    // An empty regular file named Tarnwick takes the place of the settings folder, so the folder
    // cannot be created and the save must fail.
    QFile blocker(temp.path() + "/Tarnwick");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(backup.SaveSettings(), 1);
}

} // namespace
} // namespace tarnwick
