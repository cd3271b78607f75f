/*
 * Tests how modBackup loads and saves its settings record through a FakeSettingsStore. Both
 * methods walk the eight keys in kKeyOrder, return 0 on success and stop with 1 at the first key
 * the store fails on. Loading also reads PasswordOnCommandLine and AfterBackup, which saving does
 * not write. Stored text is taken exactly as it stands, and defaults appear only for keys that are
 * absent.
 */
#include <gtest/gtest.h>

#include "core/modBackup.h"
#include "support/fake_settings_store.h"

namespace tarnwick {
namespace {

// The failReadAt and failWriteAt numbers count positions in this list from 1, so 3 is DatabaseName
// and 6 is FilePath.
const std::vector<std::string> kKeyOrder = {"Connect0",  "Connect1", "DatabaseName", "GetTimeHH",
                                            "GetTimeMM", "FilePath", "BatFilePath",  "OracleVer"};

// Absent keys get defaults: FilePath and BatFilePath stay empty, and PasswordOnCommandLine becomes
// "0".
TEST(LoadSettings, EmptyStoreGivesTheDefaultsInKeyOrder) {
    FakeSettingsStore store;
    modBackup backup(store);
    EXPECT_EQ(backup.LoadSettings(), 0);
    SettingsRecord expected;
    expected.Connect = {"system", "bristle"};
    expected.DatabaseName = "ExampleDb";
    expected.GetTimeHH = "00";
    expected.GetTimeMM = "00";
    expected.OracleVer = "02. ORACLE8 for Windows";
    expected.PasswordOnCommandLine = "0";
    EXPECT_EQ(backup.Settings, expected);
    std::vector<std::string> readKeys = kKeyOrder;
    readKeys.push_back("PasswordOnCommandLine"); // written by hand only
    readKeys.push_back("AfterBackup");
    EXPECT_EQ(store.readKeys, readKeys);
}

// The untrimmed AfterBackup text is loaded as stored, and saving writes only the eight keys, so
// the stored value is untouched.
TEST(SaveSettings, LeavesTheHandWrittenAfterBackupAlone) {
    FakeSettingsStore store;
    store.set("AfterBackup", " /srv/scripts/after.sh ");
    modBackup backup(store);
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.AfterBackup, " /srv/scripts/after.sh ");
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(store.writtenKeys, kKeyOrder);
}

// Stored text wins over defaults even when empty. An empty OracleVer stays empty, and "7" is not
// padded to two digits.
TEST(LoadSettings, StoredTextIsTakenUnchangedEvenWhenEmpty) {
    FakeSettingsStore store;
    store.set("OracleVer", "");
    store.set("Connect1", "  pass word  ");
    store.set("GetTimeHH", "7");
    store.set("FilePath", "/srv/バックアップ");
    modBackup backup(store);
    ASSERT_EQ(backup.LoadSettings(), 0);
    EXPECT_EQ(backup.Settings.OracleVer, "");
    EXPECT_EQ(backup.Settings.Connect[1], "  pass word  ");
    EXPECT_EQ(backup.Settings.GetTimeHH, "7");
    EXPECT_EQ(backup.Settings.FilePath, "/srv/バックアップ");
}

// The two keys read before the failure got their defaults. DatabaseName stays empty rather than
// defaulted, and the failed read counts as the third key read.
TEST(LoadSettings, FailureStopsAtTheFailingKeyAndKeepsWhatWasRead) {
    FakeSettingsStore store;
    store.failReadAt(3); // DatabaseName
    modBackup backup(store);
    EXPECT_EQ(backup.LoadSettings(), 1);
    EXPECT_EQ(backup.Settings.Connect[0], "system");
    EXPECT_EQ(backup.Settings.Connect[1], "bristle");
    EXPECT_EQ(backup.Settings.DatabaseName, "");
    EXPECT_EQ(store.readKeys.size(), 3u);
}

TEST(SaveSettings, WritesAllEightKeysInOrderEveryTime) {
    FakeSettingsStore store;
    modBackup backup(store);
    backup.Settings.Connect = {"scott", "tiger"};
    backup.Settings.DatabaseName = "orcl";
    backup.Settings.GetTimeHH = "07";
    backup.Settings.GetTimeMM = "30";
    backup.Settings.FilePath = "/backup";
    backup.Settings.BatFilePath = " after.sh ";
    backup.Settings.OracleVer = "03. ORACLE8i for Windows";
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(store.writtenKeys, kKeyOrder);
    EXPECT_EQ(*store.get("BatFilePath"), " after.sh ");

    // A key removed behind our back is written again, unchanged values too.
    store.values.erase({"Tarnwick", "Startup", "DatabaseName"});
    store.writtenKeys.clear();
    ASSERT_EQ(backup.SaveSettings(), 0);
    EXPECT_EQ(store.writtenKeys, kKeyOrder);
    EXPECT_EQ(*store.get("DatabaseName"), "orcl");

    // A fresh instance loading what was saved must reproduce the same record.
    modBackup reloaded(store);
    ASSERT_EQ(reloaded.LoadSettings(), 0);
    EXPECT_EQ(reloaded.Settings, backup.Settings);
}

TEST(SaveSettings, FailureStopsAtTheFailingKey) {
    FakeSettingsStore store;
    // The failed write counts as the sixth attempt: keys before FilePath are stored, and nothing
    // from FilePath on is stored.
    store.failWriteAt(6); // FilePath
    modBackup backup(store);
    EXPECT_EQ(backup.SaveSettings(), 1);
    EXPECT_EQ(store.writtenKeys.size(), 6u);
    EXPECT_NE(store.get("GetTimeMM"), nullptr);
    EXPECT_EQ(store.get("FilePath"), nullptr);
    EXPECT_EQ(store.get("OracleVer"), nullptr);
}

// Construction alone reads nothing; loading happens only through LoadSettings.
TEST(ProgramWideValues, StartEmptyAndCleared) {
    FakeSettingsStore store;
    modBackup backup(store);
    EXPECT_EQ(backup.AppTitle, "");
    EXPECT_EQ(backup.AutoRun, 0);
    EXPECT_EQ(backup.RunLatch, 0);
    EXPECT_EQ(backup.Settings, SettingsRecord{});
}

} // namespace
} // namespace tarnwick
