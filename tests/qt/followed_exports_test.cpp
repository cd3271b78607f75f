// Real exports and batch files started the way the window starts them, ending in
// an order the test chooses while the event loop keeps turning.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/compression_step.h"
#include "core/export_run.h"
#include "core/launch_follower.h"
#include "posix/backup_files.h"
#include "posix/dump_compressor.h"
#include "posix/iconv_decoder.h"
#include "posix/log_reader.h"
#include "posix/process_launcher.h"
#include "qt/threaded_compression.h"
#include "qt/watched_children.h"
#include "support/fake_journal.h"
#include "support/fake_notifier.h"
#include "support/fake_settings_store.h"
#include "support/child_processes.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// Members are built in declaration order, so follower and starter come after everything they take
// by reference and are destroyed before those things. inWork moves the working directory into work
// for the whole test.
class FollowedExports : public testing::Test {
protected:
    // The script's arguments are: $1 the go file, $2 the dump, $3 the log, $4 the verdict line and
    // $5 the ending. It polls for the go file at most 200 times at 0.05 s, about 10 s, and then
    // carries on even without it.
    FollowedExports() {
        // A stand-in export: truncates its dump as the real one does, waits for its
        // go file, writes its log with the verdict it is given, then ends as told:
        // "0" with a whole dump, "kill" killed half-way, any other status with a
        // dump cut short.
        std::ofstream(work.path() / "exp80") << "#!/bin/sh\n"
                                                 ": > \"$2\"\n"
                                                 "n=0; while [ ! -e \"$1\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
                                                 "printf 'About to export ...\\n%s\\n' \"$4\" > \"$3\"\n"
                                                 "case \"$5\" in\n"
                                                 "0) printf '\\003\\000\\001EXPORT:V08.00.05\\nDSCOTT\\n' > \"$2\" ;;\n"
                                                 "kill) printf '\\003\\000\\001EXPORT:V08' > \"$2\"; kill -KILL $$ ;;\n"
                                                 "*) printf '\\003\\000\\001EXP' > \"$2\" ;;\n"
                                                 "esac\n"
                                                 "exit \"$5\"\n";
        // owner_all replaces the file's mode, so the script becomes executable by its owner only.
        fs::permissions(work.path() / "exp80", fs::perms::owner_all);
    }

    // One export of its own dump and log, ending as told.
    void startExport(const std::string& name, const std::string& verdict, const std::string& status,
                     const std::string& batch = {}) {
        ExportCommand command;
        command.dumpFile = (work.path() / (name + ".dmp")).string();
        // A relative name: the log lands in work because of inWork.
        command.logFile = name + ".log";
        command.program = "EXP80";
        // Example for "tuesday": ".../exp80 .../go-tuesday .../tuesday.dmp tuesday.log
        // \"EXP-00000: ...\" 1". The verdict is quoted because it contains spaces.
        command.commandLine = (work.path() / "exp80").string() + " " + (work.path() / ("go-" + name)).string() + " " +
                              command.dumpFile + " " + command.logFile + " \"" + verdict + "\" " + status;
        // An empty batch means that no batch file is started.
        ExportStarter::Outcome outcome = starter.start(command, batch, Trigger::Daily);
        // An ASSERT inside a void helper returns from the helper only, so the calling test goes on
        // after a failed start.
        ASSERT_FALSE(outcome.error) << outcome.error->description;
    }
    void letEnd(const std::string& name) { std::ofstream(work.path() / ("go-" + name)).put('\n'); }

    // Matches every journal event containing " ended", which covers both "export ended" and "batch
    // file ended".
    std::size_t endedLines() const {
        std::size_t count = 0;
        for (const JournalEntry& entry : journal.entries)
            count += entry.event.find(" ended") != std::string::npos;
        return count;
    }
    // Child ends are only seen while the event loop turns, so it is turned for up to 15 s until
    // the count is reached.
    bool turnUntil(std::size_t ended) {
        QDeadlineTimer deadline(15000);
        while (endedLines() < ended && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return endedLines() >= ended;
    }

    TempDir work;
    ScopedCwd inWork{work.path()}; // where the exports write their logs
    PosixLauncher launcher;
    QtChildWatcher watcher;
    FakeJournal journal;
    FakeNotifier notifier;
    PosixBackupFiles files;
    PosixLogReader logReader;
    IconvDecoder decoder;
    LogReading logs{logReader, decoder, std::nullopt};
    LaunchFollower follower{watcher, journal, notifier, files, logs, launcher};
    ExportStarter starter{launcher, journal, &follower};
};

TEST_F(FollowedExports, EachEndIsReportedOnceInAnyOrderAndNoZombieRemains) {
    const std::string batch = (work.path() / "after.sh").string();
    std::ofstream(batch) << "#!/bin/sh\nexit 4\n";
    fs::permissions(batch, fs::perms::owner_all);

    // Only monday carries the batch file, which exits with status 4.
    startExport("monday", "Export terminated successfully without warnings.", "0", batch);
    startExport("tuesday", "EXP-00000: Export terminated unsuccessfully", "1");
    startExport("wednesday", "Export terminated successfully with warnings.", "0");

    // A 10 ms timer that only counts ticks; the ticks show the loop was not blocked while the
    // children ran.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);

    // The first end must be the batch file's, because at this point every export still waits for
    // its go file.
    ASSERT_TRUE(turnUntil(1)) << "the batch file's end was never seen";
    {
        // Seen while the three exports still run; a count over time would depend on
        // the machine's load.
        QDeadlineTimer deadline(10000);
        while (ticks < 3 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_GE(ticks, 3) << "the event loop must keep turning while they run";
    // The exports are released in an order different from the one they were started in, and each
    // wait expects exactly one more end.
    letEnd("tuesday");
    ASSERT_TRUE(turnUntil(2));
    letEnd("wednesday");
    ASSERT_TRUE(turnUntil(3));
    letEnd("monday");
    ASSERT_TRUE(turnUntil(4));

    std::map<std::string, std::string> ends; // dump or program -> status and verdict
    for (const JournalEntry& entry : journal.entries) {
        if (entry.event.find(" ended") == std::string::npos)
            continue;
        // The batch file's entry is identified by its program field and each export by its dump;
        // the file name serves as the key.
        std::string who = fs::path(entry.event == "batch file ended" ? entry.field("program") : entry.field("dump"))
                              .filename()
                              .string();
        // emplace fails on a key that is already present, which is how an end reported twice is
        // caught.
        EXPECT_TRUE(ends.emplace(who, entry.field("status") + " " + entry.field("verdict")).second) << who << " twice";
    }
    // The batch file has no verdict, so only its status and the space remain.
    EXPECT_EQ(ends["after.sh"], "4 ");
    EXPECT_EQ(ends["tuesday.dmp"], "1 EXP-00000: Export terminated unsuccessfully");
    EXPECT_EQ(ends["wednesday.dmp"], "0 Export terminated successfully with warnings.");
    EXPECT_EQ(ends["monday.dmp"], "0 Export terminated successfully without warnings.");

    std::multiset<std::string> summaries;
    for (const FakeNotifier::Shown& shown : notifier.shown)
        summaries.insert(shown.summary);
    // Three notifications in all, one each for the batch file's status 4, tuesday's failure and
    // wednesday's warnings; monday's clean end adds none. A multiset is used because the order of
    // ends is not fixed.
    EXPECT_EQ(summaries, (std::multiset<std::string>{"バッチファイルが失敗しました", "バックアップに失敗しました",
                                                     "バックアップは警告付きで終了しました"}));
    // Every child, batch file included, must have been reaped by the time all ends are reported.
    EXPECT_TRUE(ChildrenOfUs().empty()) << "a child was left unreaped";
}

// The daily mode writes the same dump every day; whatever way an export ends,
// that name holds the last good dump afterwards.
TEST_F(FollowedExports, TheDumpsNameAlwaysHoldsTheLastGoodDump) {
    const fs::path dump = work.path() / "daily.dmp", previous = work.path() / "daily.dmp.prev";
    // The length 3 is given explicitly because the header contains a NUL byte, at which a plain
    // literal would stop.
    const std::string header = std::string("\x03\x00\x01", 3) + "EXPORT:V08.00.05\n";
    std::ofstream(dump, std::ios::binary) << header << "yesterday\n";
    auto contents = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;
        std::string verdict;
        std::string status;
        std::string dumpAfter;
        std::vector<std::string> events; // the journal from the start on
    };
    const std::string written = header + "DSCOTT\n";
    // The cases run one after another on the same dump, so each starts from what the previous one
    // left. After "succeeds" the good dump is the fresh one, and "fails again" brings back that
    // dump, not yesterday's.
    const Case cases[] = {
        {"fails after truncating the dump", "EXP-00000: Export terminated unsuccessfully", "1", header + "yesterday\n",
         {"previous dump kept", "export started", "export ended", "failed dump removed", "previous dump restored"}},
        {"killed", "", "kill", header + "yesterday\n",
         {"previous dump kept", "export started", "export ended", "failed dump removed", "previous dump restored"}},
        {"succeeds", "Export terminated successfully without warnings.", "0", written,
         {"previous dump kept", "export started", "export ended", "previous dump removed"}},
        {"warns", "Export terminated successfully with warnings.", "0", written,
         {"previous dump kept", "export started", "export ended", "previous dump removed"}},
        {"fails again", "EXP-00000: Export terminated unsuccessfully", "1", written,
         {"previous dump kept", "export started", "export ended", "failed dump removed", "previous dump restored"}},
    };
    std::size_t ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is cleared so that events lists only this export's entries, and ended is
        // reset so the wait is for one end.
        journal.entries.clear();
        ended = 0;
        fs::remove(work.path() / "go-daily");
        startExport("daily", c.verdict, c.status);
        EXPECT_FALSE(fs::exists(dump) && contents(dump) != "") << "the export writes a fresh file";
        letEnd("daily");
        ASSERT_TRUE(turnUntil(++ended));
        std::vector<std::string> events;
        for (const JournalEntry& entry : journal.entries)
            events.push_back(entry.event);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(contents(dump), c.dumpAfter);
        // In every outcome the .prev file is gone: removed after a success, moved back after a
        // failure.
        EXPECT_FALSE(fs::exists(previous));
        EXPECT_TRUE(fs::exists(work.path() / "daily.log")) << "the log stays";
    }
    EXPECT_TRUE(ChildrenOfUs().empty()) << "a child was left unreaped";
}

TEST_F(FollowedExports, DumpAndLogAreTheUsersOnlyWhateverTheCallersUmask) {
    // Umask 022 would normally leave new files readable by group and others; the expected result
    // is still 0600.
    mode_t previous = umask(022);
    startExport("thursday", "Export terminated successfully without warnings.", "0");
    // Restored right after the start, since the child takes its umask at launch.
    umask(previous);
    letEnd("thursday");
    ASSERT_TRUE(turnUntil(1));
    for (const char* file : {"thursday.dmp", "thursday.log"}) {
        SCOPED_TRACE(file);
        // Masking with perms::all drops the special bits, so only the nine permission bits are
        // compared.
        EXPECT_EQ(fs::status(work.path() / file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(FollowedExports, AFoldersDefaultAclStillGivesItsGroupAccess) {
    // People who share dumps with a backup agent say so on the folder.
    std::string folder = work.path().string();
    // A default ACL on the folder gives new files read access for group adm; a file system without
    // ACL support skips the test.
    if (std::system(("setfacl -d -m u::rw,g::-,o::-,g:adm:r " + folder + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system takes no ACLs";
    startExport("friday", "Export terminated successfully without warnings.", "0");
    letEnd("friday");
    ASSERT_TRUE(turnUntil(1));
    std::string acl = (work.path() / "acl").string();
    ASSERT_EQ(std::system(("getfacl -p " + (work.path() / "friday.dmp").string() + " > " + acl).c_str()), 0);
    std::ifstream in(acl);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The named group entry must survive on the dump while others still get nothing.
    EXPECT_NE(text.find("group:adm:r--"), std::string::npos) << text;
    EXPECT_NE(text.find("other::---"), std::string::npos) << text;
}

// A real export stand-in writing a few MB, followed to its end and compressed on
// a thread beside the event loop: the format's own tool gives back exactly the
// bytes the export wrote, and the raw dump is gone.
class CompressedFollowedExports : public testing::TestWithParam<CompressionFormat> {
protected:
    CompressedFollowedExports() {
        std::ofstream(work.path() / "exp80") << "#!/bin/sh\n"
                                                 "{ printf '\\003\\000\\001EXPORT:V08.00.05\\nDSCOTT\\n'; "
                                                 "seq 1 600000 | sed 's/$/,SMITH,CLERK,800.00/'; } > \"$1\"\n"
                                                 "cp \"$1\" \"$2\"\n"
                                                 "if [ \"$4\" = fail ]; then\n"
                                                 "  echo 'EXP-00000: Export terminated unsuccessfully' > \"$3\"; exit 1\n"
                                                 "fi\n"
                                                 "echo 'Export terminated successfully without warnings.' > \"$3\"\n";
        fs::permissions(work.path() / "exp80", fs::perms::owner_all);
        // The compression step must be added, and the store attached, before any export starts, so
        // that a successful end is followed by compression using the store's "Compression"
        // setting.
        follower.addStep(compressDump);
        starter.readsCompressionFrom(store);
    }

    ExportCommand commandFor(bool fail = false) {
        ExportCommand command;
        command.dumpFile = (work.path() / "Exp80_scott.dmp").string();
        command.logFile = "Exp80_scott.log";
        command.program = "EXP80";
        // Arguments: the dump, the copy, the relative log name, and "fail" when asked for.
        command.commandLine = (work.path() / "exp80").string() + " " + command.dumpFile + " " + written.string() +
                              " " + command.logFile + (fail ? " fail" : "");
        return command;
    }

    TempDir work;
    // The copy is kept outside work so that the comparison still has the export's bytes after the
    // raw dump is removed.
    TempDir elsewhere; // what the export wrote, kept for the comparison
    fs::path written = elsewhere.path() / "written.dmp";
    ScopedCwd inWork{work.path()};
    PosixLauncher launcher;
    QtChildWatcher watcher;
    FakeJournal journal;
    FakeNotifier notifier;
    PosixBackupFiles files;
    PosixLogReader logReader;
    IconvDecoder decoder;
    LogReading logs{logReader, decoder, std::nullopt};
    FakeSettingsStore store;
    StreamingDumpCompressor compressor;
    ThreadedCompressionRunner runner{compressor};
    CompressionStep compression{compressor, runner, journal};
    CompressDumpStep compressDump{compression, notifier};
    LaunchFollower follower{watcher, journal, notifier, files, logs, launcher};
    ExportStarter starter{launcher, journal, &follower};
};


TEST_P(CompressedFollowedExports, TheFormatsToolGivesBackExactlyWhatTheExportWrote) {
    bool gzip = GetParam() == CompressionFormat::Gzip;
    store.set("Compression", gzip ? "gzip" : "zstd");
    ExportCommand command = commandFor();
    fs::path compressed = command.dumpFile + (gzip ? ".gz" : ".zst");
    // An older compressed generation with placeholder text already exists: a success must replace
    // it and a failure must leave it untouched.
    std::ofstream(compressed) << "yesterday's generation";
    ExportStarter::Outcome outcome = starter.start(command, "", Trigger::Button);
    ASSERT_FALSE(outcome.error) << outcome.error->description;

    // Compression runs on a thread and is journalled as an event starting with "dump compress";
    // the loop turns for up to 30 s until one appears.
    auto compressedLine = [&] {
        for (const JournalEntry& entry : journal.entries) {
            if (entry.event.starts_with("dump compress"))
                return true;
        }
        return false;
    };
    QDeadlineTimer deadline(30000);
    while (!compressedLine() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(compressedLine()) << "no compression was journalled";

    EXPECT_FALSE(fs::exists(command.dumpFile)) << "the raw dump is gone";
    ASSERT_TRUE(fs::exists(compressed));
    // 4u << 20 is 4 MiB, which makes sure the stream was large enough not to fit in a single
    // buffer.
    EXPECT_GT(fs::file_size(written), 4u << 20) << "a few MB";
    // The format's own tool decompresses to stdout and cmp compares it byte for byte with the
    // copy; exit status 0 means the two are identical.
    std::string check = std::string(gzip ? "gzip" : "zstd -q") + " -dc < '" + compressed.string() + "' | cmp -s - '" +
                        written.string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << "the format's own tool gives back other bytes";
    // A successful, compressed backup shows no notification.
    EXPECT_TRUE(notifier.shown.empty());
}

TEST_P(CompressedFollowedExports, AFailedExportLeavesTheCompressedGenerationAsItWas) {
    bool gzip = GetParam() == CompressionFormat::Gzip;
    store.set("Compression", gzip ? "gzip" : "zstd");
    ExportCommand command = commandFor(true);
    fs::path compressed = command.dumpFile + (gzip ? ".gz" : ".zst");
    std::ofstream(compressed) << "yesterday's generation";
    ASSERT_FALSE(starter.start(command, "", Trigger::Button).error);
    QDeadlineTimer deadline(30000);
    // A failed export shows a notification, which is what this waits for.
    while (notifier.shown.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].summary, "バックアップに失敗しました");
    // One more turn of the loop before the files are checked, so that work queued after the
    // notification has run.
    QCoreApplication::processEvents();
    std::ifstream in(compressed);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "yesterday's generation");
    EXPECT_FALSE(fs::exists(command.dumpFile)) << "the broken dump is removed";
    // No compression may be started or journalled after a failed export.
    for (const JournalEntry& entry : journal.entries)
        EXPECT_FALSE(entry.event.starts_with("dump compress")) << entry.event;
}

// The lambda names the two instances "zstd" and "gzip".
INSTANTIATE_TEST_SUITE_P(Formats, CompressedFollowedExports,
                         testing::Values(CompressionFormat::Zstd, CompressionFormat::Gzip),
                         [](const auto& info) { return info.param == CompressionFormat::Gzip ? "gzip" : "zstd"; });

} // namespace
} // namespace tarnwick
