// Compressions off the event loop: their ends come back on it, and the program's
// last moments stop them and still hear of them.
#include "qt/threaded_compression.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "posix/dump_compressor.h"
#include "support/fake_dump_compressor.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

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
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(1);
    ASSERT_TRUE(TurnEventLoopUntil([&] { return !ends.results.empty(); }));
    EXPECT_GT(ticks, 0) << "the event loop kept turning";
    ASSERT_EQ(ends.results.size(), 1u);
    EXPECT_TRUE(ends.results[0].compressed) << ends.results[0].failure;
    EXPECT_EQ(ends.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(fs::exists(dump.string() + ".gz"));
    EXPECT_EQ(runner.unfinished(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.results.size(), 1u);
}

TEST(ThreadedCompression, StopAllEndsRunningCompressionsAndReportsThemAtOnce) {
    FakeDumpCompressor compressor;
    compressor.holdUntilStopped = true;
    ThreadedCompressionRunner runner(compressor);
    Ends ends;
    runner.run({"/srv/backup/a.dmp", CompressionFormat::Zstd, 3}, ends.callback());
    runner.run({"/srv/backup/b.dmp", CompressionFormat::Gzip, 6}, ends.callback());
    // Both must have begun, or the stop would meet a compression not yet started.
    compressor.waitUntilStarted(2);

    runner.stopAll();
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

} // namespace
} // namespace tarnwick
