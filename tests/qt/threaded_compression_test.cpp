// Compressions off the event loop: their ends come back on it, and the program's
// last moments stop them and still hear of them.
#include "qt/threaded_compression.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "posix/dump_compressor.h"
#include "support/fake_dump_compressor.h"
#include "support/fake_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// Collects each reported result and the thread the callback ran on. The callback captures this, so
// an Ends must outlive every report sent to it.
struct Ends {
    std::vector<CompressionResult> results;
    std::vector<std::thread::id> threads;
    auto callback() {
        return [this](const CompressionResult& result) {
            results.push_back(result);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

// Turns the event loop in slices of up to 50 ms until done holds or 20 seconds pass, and answers
// done once more at the end so a late success still counts.
bool TurnEventLoopUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(ThreadedCompression, RunsBesideTheEventLoopAndReportsOnItOnce) {
    TempDir temp;
    fs::path dump = temp.path() / "Exp80_scott.dmp";
    {
        std::ofstream out(dump, std::ios::binary);
        // 200,000 rows give the compressor enough work that it is still running when run returns.
        for (int row = 0; row < 200000; ++row)
            out << row << ",SMITH,CLERK," << row * 37 % 5000 << "\n";
    }
    StreamingDumpCompressor compressor;
    ThreadedCompressionRunner runner(compressor);
    Ends ends;
    runner.run({dump.string(), CompressionFormat::Gzip, 6}, ends.callback());
    EXPECT_TRUE(ends.results.empty()) << "the caller does not wait";
    EXPECT_EQ(runner.unfinished(), 1u);

    int ticks = 0;
    QTimer clock;
    // A timer firing every millisecond counts turns of the loop; ticks above zero show the
    // compression did not block it.
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(1);
    ASSERT_TRUE(TurnEventLoopUntil([&] { return !ends.results.empty(); }));
    EXPECT_GT(ticks, 0) << "the event loop kept turning";
    ASSERT_EQ(ends.results.size(), 1u);
    EXPECT_TRUE(ends.results[0].compressed) << ends.results[0].failure;
    // The report arrives on the test's own thread, the one turning the event loop, not on the
    // worker.
    EXPECT_EQ(ends.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(fs::exists(dump.string() + ".gz"));
    EXPECT_EQ(runner.unfinished(), 0u);
    // One more turn of the loop would deliver a second report if one were queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.results.size(), 1u);
}

TEST(ThreadedCompression, StopAllEndsRunningCompressionsAndReportsThemAtOnce) {
    FakeDumpCompressor compressor;
    // The fake compressor blocks until told to stop, so both compressions are still running when
    // stopAll is called.
    compressor.holdUntilStopped = true;
    ThreadedCompressionRunner runner(compressor);
    Ends ends;
    runner.run({"/srv/backup/a.dmp", CompressionFormat::Zstd, 3}, ends.callback());
    runner.run({"/srv/backup/b.dmp", CompressionFormat::Gzip, 6}, ends.callback());
    // Both must have begun, or the stop would meet a compression not yet started.
    compressor.waitUntilStarted(2);

    runner.stopAll();
    // The results are checked straight after stopAll with no event loop turned, so the reports are
    // delivered during the call itself.
    ASSERT_EQ(ends.results.size(), 2u) << "reported without the event loop";
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(ends.results[i].stopped);
        EXPECT_FALSE(ends.results[i].compressed);
        EXPECT_EQ(ends.threads[i], std::this_thread::get_id());
    }
    EXPECT_EQ(runner.unfinished(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.results.size(), 2u) << "and never twice";
}

TEST(ThreadedCompression, ARunnerThatGoesAwayStopsAndReportsWhatStillRuns) {
    FakeDumpCompressor compressor;
    compressor.holdUntilStopped = true;
    Ends ends;
    {
        ThreadedCompressionRunner runner(compressor);
        runner.run({"/srv/backup/a.dmp", CompressionFormat::Zstd, 3}, ends.callback());
        compressor.waitUntilStarted();
    }
    ASSERT_EQ(ends.results.size(), 1u);
    EXPECT_TRUE(ends.results[0].stopped);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.results.size(), 1u);
}

// The close sequence ends the program at once; a real compression under way is
// stopped first, so that the raw dump stays whole and no temporary is left.
TEST(ThreadedCompression, EndingTheProgramMidwayKeepsTheRawDumpAndLeavesNoTemporary) {
    TempDir temp;
    fs::path dump = temp.path() / "Exp80_scott.dmp";
    std::string content;
    // The dump grows to at least 48 MiB, 50,331,648 bytes. The varying last column keeps it from
    // compressing trivially.
    for (long row = 0; content.size() < (48 << 20); ++row)
        content += std::to_string(row) + ",SMITH,CLERK," + std::to_string(row * 7919LL % 100003) + "\n";
    std::ofstream(dump, std::ios::binary) << content;
    // The temporary's path is computed up front, so the test can see the compression begin writing
    // and later check that the file is gone.
    fs::path temporary = CompressionTemporaryFor(dump.string(), CompressionFormat::Zstd);

    StreamingDumpCompressor compressor;
    ThreadedCompressionRunner runner(compressor);
    FakeProcess process;
    EndStoppingCompressions ending(process, runner);
    Ends ends;
    // The slowest level, so that the end meets it under way.
    runner.run({dump.string(), CompressionFormat::Zstd, 19}, ends.callback());
    QDeadlineTimer deadline(20000);
    // Waits until the temporary appears, a result comes back early, or 20 seconds pass, whichever
    // is first.
    while (!fs::exists(temporary) && ends.results.empty() && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(temporary)) << "the compression should be writing by now";

    // FakeProcess records the exit code instead of ending the test process, so the checks below
    // can run.
    ending.endProcess(0);
    EXPECT_EQ(process.endedWith, 0);
    ASSERT_EQ(ends.results.size(), 1u) << "stopped and reported before the end";
    EXPECT_TRUE(ends.results[0].stopped) << ends.results[0].failure;
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(dump.string() + ".zst"));
    std::ifstream in(dump, std::ios::binary);
    // The dump is compared byte for byte with what was written, so any truncation or replacement
    // fails.
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(in), {}, content.begin(), content.end()))
        << "the raw dump is whole";
}

} // namespace
} // namespace tarnwick
