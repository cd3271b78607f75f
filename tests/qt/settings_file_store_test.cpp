#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/compression_setting.h"
#include "core/modBackup.h"
#include "qt/settings_file_store.h"
#include "support/scoped_env.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

class IniStore : public testing::Test {
protected:
    std::string dir() const { return temp.path().toStdString(); }
    std::string file() const { return dir() + "/Tarnwick/Tarnwick.conf"; }
    mode_t mode() const {
        struct stat st {};
        EXPECT_EQ(::stat(file().c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    void writeFile(const QByteArray& content) {
        QDir().mkpath(temp.path() + "/Tarnwick");
        QFile f(QString::fromStdString(file()));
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
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigFolder(), c.folder);
        EXPECT_EQ(IniSettingsStore().filePath("Tarnwick"), c.folder + "/Tarnwick/Tarnwick.conf");
    }
}

TEST_F(IniStore, MissingFileGivesTheDefaultsAndCreatesNothing) {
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
    backup.Settings.OracleVer = "０３．ＯＲＡＣＬＥ８ｉ\tfor Windows\0\xFF"s;
    ASSERT_EQ(backup.SaveSettings(), 0);

    IniSettingsStore again(dir());
    modBackup loaded(again);
    ASSERT_EQ(loaded.LoadSettings(), 0);
    EXPECT_EQ(loaded.Settings, backup.Settings);
}

TEST_F(IniStore, KeyStoredEmptyStaysEmptyAndMissingKeyGetsItsDefault) {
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
    EXPECT_EQ(content().toStdString(), "[Startup]\nBatFilePath=\nConnect0=scott\nConnect1=ti ger\nDatabaseName=ExampleDb\n"
                                       "FilePath=\"C:\\\\Backup\"\nGetTimeHH=00\nGetTimeMM=00\n"
                                       "OracleVer=02. ORACLE8 for Windows\n");
}

TEST_F(IniStore, HandWrittenValuesAreReadAsWritten) {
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
    for (int i = 0; i < 100000; ++i)
        nested += "\\0\\0\\0\\t\\0\\0\\0\\1";
    nested += ")";
    writeFile(QByteArray::fromStdString("[Startup]\nGetTimeHH=" + nested + "\n"));
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.GetTimeHH, nested);
}

TEST_F(IniStore, FileWrittenByVersion100Loads) {
    QFile old(QStringLiteral(TARNWICK_FIXTURES "/settings-written-by-1.00.conf"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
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
        EXPECT_EQ(backup.SaveSettings(), 1);
        EXPECT_EQ(content(), corrupt) << "a corrupt file must not be replaced";
    }
}

TEST_F(IniStore, OtherGroupsAndKeysAreKept) {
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
    EXPECT_FALSE(this->content().contains("PasswordOnCommandLine"));
}

TEST_F(IniStore, ASaveByTheWindowLeavesTheCompressionKeysAsWritten) {
    writeFile("[Startup]\nFilePath=/srv/backup\nCompression=gzip\nCompressionLevel=2\nMyOwnNote=keep\n");
    ASSERT_EQ(backup.LoadSettings(), 0);
    backup.Settings.FilePath = "/srv/elsewhere";
    ASSERT_EQ(backup.SaveSettings(), 0);
    auto setting = ReadCompressionSetting(store);
    ASSERT_TRUE(std::holds_alternative<CompressionSetting>(setting));
    EXPECT_EQ(std::get<CompressionSetting>(setting), (CompressionSetting{CompressionFormat::Gzip, 2}));
    EXPECT_TRUE(content().contains("MyOwnNote=keep"));
    EXPECT_TRUE(content().contains("FilePath=/srv/elsewhere"));
}

TEST_F(IniStore, FileIsOwnerOnlyWhenCreatedAndWhenItWasWider) {
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(mode(), 0600u);

    ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(IniStore, ADirectoryWhereTheFileBelongsFailsLoadAndSave) {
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
    ASSERT_TRUE(QFile::link(temp.path() + "/Tarnwick", temp.path() + "/Tarnwick"));
    EXPECT_EQ(backup.LoadSettings(), 1);
    EXPECT_EQ(backup.SaveSettings(), 1);
}

} // namespace
} // namespace tarnwick
