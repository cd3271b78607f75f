// The Run button's export in a window that compresses its dumps: the setting is
// read as the run starts, the dump compressed after a good end, and anything else
// leaves the dump as the export and the previous-dump step left it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/compression_step.h"
#include "core/export_run.h"
#include "core/in_place_compression.h"
#include "core/launch_follower.h"
#include "support/configured_backup.h"
#include "support/fake_backup_files.h"
#include "support/fake_child_watcher.h"
#include "support/fake_dump_compressor.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/fake_log_reader.h"
#include "support/fake_notifier.h"
#include "support/fake_text_decoder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// A dump as the dump check accepts it: three leading bytes, then a header line and two more lines.
const std::string kGoodDump = std::string("\x03\x00\x01", 3) + "EXPORT:V08.00.05\nDSCOTT\nRUSERS\n";
// One extra line, so a test can tell which generation lies at kDump.
const std::string kOlderDump = kGoodDump + "yesterday\n";
const std::string kDump = "/backup/Exp80_scott.dmp";
const std::string kSuccess = "Export terminated successfully without warnings.\n";
const std::string kFailure = "EXP-00000: Export terminated unsuccessfully\n";

class CompressedRun : public testing::Test, protected ConfiguredBackup {
protected:
    CompressedRun() {
        backup.AutoRun = 1;
        backup.Settings.Connect = {"scott", "tiger9"};
        follower.addStep(compressDump);
        // The follower runs compressDump once an export ends, and the starter reads the
        // Compression values from the same store each test fills before the run.
        starter.readsCompressionFrom(store);
    }
    void writeLog(const std::string& text) {
        // The log lies in the working directory, which inWork makes the temp dir, and shares the
        // dump's base name.
        std::ofstream(work.path() / "Exp80_scott.log", std::ios::binary) << text;
    }
    // Starts the Run button's export and ends it with `status`, leaving `dump`.
    void runAndEnd(int status, const std::string& log, const std::string& dump) {
        // On a refused start, the last box's text goes into the failure message.
        ASSERT_TRUE(run.cmdGetFile_Click()) << (box.texts().empty() ? "" : box.texts().back());
        // Stands for what the export wrote, over whatever a test put at kDump before the run.
        files.files[kDump] = dump;
        writeLog(log);
        // Ids are taken as 1000 plus the launch's position: the first export is 1000 and the
        // launch after it 1001.
        ProcessId pid = 1000 + ProcessId(launcher.launches.size()) - 1;
        launcher.finish(pid);
        // The status rides in the end's second field; the watcher must accept the end for the pid
        // just finished.
        ASSERT_TRUE(watcher.end(pid, {false, status, 3}));
    }
    std::vector<std::string> events() const {
        std::vector<std::string> all;
        for (const JournalEntry& entry : journal.entries)
            all.push_back(entry.event);
        return all;
    }
    bool journalled(const std::string& event) const {
        auto all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }

    TempDir work;
    ScopedCwd inWork{work.path()};
    FakeLauncher launcher;
    FakeJournal journal;
    FakeChildWatcher watcher;
    FakeNotifier notifier;
    FakeBackupFiles files;
    FakeLogReader logReader;
    FakeTextDecoder decoder;
    LogReading logs{logReader, decoder, std::nullopt};
    FakeDumpCompressor compressor;
    // Members are built in declaration order and each step receives members declared above it, so
    // moving one below its user would hand over an unbuilt object.
    InPlaceCompressionRunner runner{compressor};
    CompressionStep compression{compressor, runner, journal};
    CompressDumpStep compressDump{compression, notifier};
    LaunchFollower follower{watcher, journal, notifier, files, logs, launcher};
    ExportStarter starter{launcher, journal, &follower};
    ExportRun run{backup, box, starter};
};

TEST_F(CompressedRun, AGoodEndIsCompressedAfterThePreviousDumpIsSettled) {
    // Setting values are strings; "gzip" and "9" must reach the compressor as
    // CompressionFormat::Gzip and the number 9.
    store.set("Compression", "gzip");
    store.set("CompressionLevel", "9");
    files.files[kDump] = kOlderDump;
    runAndEnd(0, kSuccess, kGoodDump);
    ASSERT_EQ(compressor.requests().size(), 1u) << testing::PrintToString(journal.lines());
    EXPECT_EQ(compressor.requests()[0].dumpFile, kDump);
    EXPECT_EQ(compressor.requests()[0].format, CompressionFormat::Gzip);
    EXPECT_EQ(compressor.requests()[0].level, 9);
    auto all = events();
    auto removed = std::find(all.begin(), all.end(), "previous dump removed");
    auto compressed = std::find(all.begin(), all.end(), "dump compressed");
    ASSERT_NE(removed, all.end());
    ASSERT_NE(compressed, all.end());
    // The iterators compare journal positions, so removal must come first.
    EXPECT_LT(removed, compressed) << "the raw dump is the one generation while it is compressed";
    EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(CompressedRun, AFailedOrSuspectExportIsNotCompressed) {
    store.set("Compression", "zstd");
    files.files[kDump] = kOlderDump;
    // Status 1 and a six-byte remnant in place of a dump; the check below wants kOlderDump at
    // kDump again.
    runAndEnd(1, kFailure, std::string("\x03\x00\x01" "EXP", 6));
    EXPECT_EQ(files.files[kDump], kOlderDump) << "the last good dump is back";
    // A dump that does not begin as a dump should: warnings, and left as it is.
    runAndEnd(0, kSuccess, "not a dump at all");
    // Neither end reaches the compressor, and no compression is journalled.
    EXPECT_TRUE(compressor.requests().empty());
    EXPECT_FALSE(journalled("dump compressed"));
}

TEST_F(CompressedRun, AFailedCompressionKeepsTheRawDumpAndWarnsOnTheDesktop) {
    store.set("Compression", "zstd");
    // The failure text must reach the desktop notice together with the path of the raw dump left
    // behind.
    compressor.answer = {.failure = "一時ファイルに書き込めません: No space left on device"};
    runAndEnd(0, kSuccess, kGoodDump);
    EXPECT_TRUE(journalled("dump compression failed"));
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップは警告付きで終了しました");
    EXPECT_NE(notifier.shown[0].body.find("No space left on device"), std::string::npos);
    EXPECT_NE(notifier.shown[0].body.find(kDump), std::string::npos);
}

TEST_F(CompressedRun, AnUnknownValueRefusesTheRunWithTheErrorReportAndStartsNothing) {
    store.set("Compression", "xz");
    // The refused click returns false before anything is launched, and its one box names the
    // setting, the accepted values and the handler.
    EXPECT_FALSE(run.cmdGetFile_Click());
    EXPECT_TRUE(launcher.launches.empty());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("Compression"), std::string::npos) << box.shown[0].text;
    EXPECT_NE(box.shown[0].text.find("zstd, gzip, none"), std::string::npos) << box.shown[0].text;
    EXPECT_NE(box.shown[0].text.find("ｴﾗｰ場所 cmdGetFile_Click"), std::string::npos) << box.shown[0].text;
}

// Without a follower nothing runs after the export, so the run journals "dump not compressed"
// exactly once even with zstd set.
TEST(UnfollowedRun, CompressesNothingAndSaysSoOnce) {
    ConfiguredBackup configured;
    configured.backup.AutoRun = 1;
    configured.store.set("Compression", "zstd");
    FakeLauncher launcher;
    FakeJournal journal;
    // Built with no follower, unlike the fixture's starter.
    ExportStarter starter(launcher, journal);
    starter.readsCompressionFrom(configured.store);
    ExportRun run(configured.backup, configured.box, starter);
    ASSERT_TRUE(run.cmdGetFile_Click());
    EXPECT_EQ(launcher.launches.size(), 1u);
    int said = 0;
    for (const JournalEntry& entry : journal.entries)
        said += entry.event == "dump not compressed";
    EXPECT_EQ(said, 1);

    // What it does not use cannot stop it: plain "/A" starts as it always did.
    configured.store.set("Compression", "xz");
    // Ends the first export before the second click.
    launcher.finishAll();
    EXPECT_TRUE(run.cmdGetFile_Click());
    EXPECT_EQ(launcher.launches.size(), 2u);
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// AfterBackup comes once the compression has finished: it gets the compressed
// file, and "warnings" when the compression failed and the raw dump stayed.
class CompressedThenAfterBackup : public CompressedRun {
protected:
    CompressedThenAfterBackup() {
        // AfterBackup is chained behind the compression step, so it starts only once the
        // compressed or raw file is settled.
        compressDump.then(follower.handOverAfterBackup());
        store.set("AfterBackup", "/srv/scripts/after.sh");
        // LoadSettings must return 0; FilePath and Connect are set after it, so the run uses these
        // values whatever loading left in them.
        EXPECT_EQ(backup.LoadSettings(), 0);
        backup.Settings.FilePath = "/backup";
        backup.Settings.Connect = {"scott", "tiger9"};
    }
};

TEST_F(CompressedThenAfterBackup, GetsTheFileThatHoldsTheBackupOnceTheCompressionHasFinished) {
    struct Case {
        const char* name;
        bool compressed;
        std::string word, dump;
    };
    const Case cases[] = {
        {"compressed", true, "success", kDump + ".zst"},
        {"compression failed", false, "warnings", kDump},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.set("Compression", "zstd");
        // A false flag plus a failure text makes the compression fail; the first case leaves
        // failure as the answer already held it.
        compressor.answer.compressed = c.compressed;
        if (!c.compressed)
            compressor.answer.failure = "No space left on device";
        std::size_t before = launcher.launches.size();
        runAndEnd(0, kSuccess, kGoodDump);
        // requests() keeps growing across cases because the compressor is never reset: one request
        // after the first case, two after the second.
        ASSERT_EQ(compressor.requests().size(), c.compressed ? 1u : 2u);
        ASSERT_EQ(launcher.launches.size(), before + 2) << "the export, then AfterBackup";
        const LaunchRequest& after = launcher.launches.back();
        EXPECT_EQ(after.commandLine, "/srv/scripts/after.sh");
        ASSERT_EQ(after.arguments.size(), 3u);
        // The result word comes first, then the file holding the backup: kDump with .zst after a
        // compression, the raw kDump after a failure.
        EXPECT_EQ(after.arguments[0], c.word);
        EXPECT_EQ(after.arguments[1], c.dump);
        auto all = events();
        auto compressedAt = std::find_if(all.begin(), all.end(), [](const std::string& e) {
            // Matches "dump compressed" and "dump compression failed" alike; if neither is found,
            // compressedAt is end() and the order check below fails.
            return e.rfind("dump compress", 0) == 0 || e.rfind("compression", 0) == 0;
        });
        auto afterAt = std::find(all.begin(), all.end(), "after-backup started");
        ASSERT_NE(afterAt, all.end());
        EXPECT_LT(compressedAt, afterAt) << testing::PrintToString(all);
        // Ends AfterBackup, the last launch, with status 0 before the next case starts another
        // run.
        launcher.finish(ProcessId(1000 + launcher.launches.size() - 1));
        ASSERT_TRUE(watcher.end(ProcessId(1000 + launcher.launches.size() - 1), {false, 0, 1}));
        // Only the journal is cleared, so the next order check sees its own events, while launch
        // and request counts carry over, hence before.
        journal.entries.clear();
    }
}

} // namespace
} // namespace tarnwick
