// Closing the main window while a dump is being compressed: the close sequence is
// the usual one, and the compression is stopped before the program ends, leaving
// the raw dump whole and no temporary behind.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/compression_step.h"
#include "posix/dump_compressor.h"
#include "qt/threaded_compression.h"
#include "support/configured_backup.h"
#include "support/fake_clock.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/fake_process.h"
#include "support/temp_dir.h"
#include "ui/frmMain.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// Members are built in declaration order, and each one takes the ones above it: runner needs
// compressor, compression needs both, ending needs runner. The window ends through `ending`, which
// shares the runner that `compression` uses, so closing the window reaches the compression in
// flight.
class ClosingWhileCompressing : public testing::Test, protected ConfiguredBackup {
protected:
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    FakeClock clock;
    FakeDateFormat dates;
    FakeProcess process;
    StreamingDumpCompressor compressor;
    ThreadedCompressionRunner runner{compressor};
    CompressionStep compression{compressor, runner, journal};
    EndStoppingCompressions ending{process, runner};
    frmMain window{{backup, box, starter, clock, dates, ending}};
};

TEST_F(ClosingWhileCompressing, KeepsTheRawDumpAndSaysSoInTheJournal) {
    TempDir temp;
    fs::path dump = temp.path() / "Exp80_scott.dmp";
    std::string content;
    // Grows the text until it reaches 48 << 20 = 50,331,648 bytes; the row * 7919 % 100003 column
    // keeps consecutive lines from being identical.
    for (long row = 0; content.size() < (48 << 20); ++row)
        content += std::to_string(row) + ",SMITH,CLERK," + std::to_string(row * 7919LL % 100003) + "\n";
    std::ofstream(dump, std::ios::binary) << content;
    // The compressor's work file for this dump; it exists only while compression is writing, so
    // its presence marks the job as under way.
    fs::path temporary = CompressionTemporaryFor(dump.string(), CompressionFormat::Zstd);

    int reported = 0;
    // The slowest level, so that the close meets it under way.
    compression.run(dump.string(), {CompressionFormat::Zstd, 19}, [&](const auto&) { ++reported; });
    // Polls at most 4000 times at 5 ms, about 20 s in all.
    for (int waited = 0; !fs::exists(temporary) && waited < 4000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(temporary)) << "the compression should be writing by now";

    window.show();
    // Two Yes answers are queued before the close, one for each of the close sequence's questions.
    box.answer(Answer::Yes);
    box.answer(Answer::Yes);
    window.close();
    EXPECT_EQ(box.shown.size(), 2u) << "the close sequence asks its two questions as always";
    EXPECT_EQ(process.endedWith, 0);
    // The completion callback still runs exactly once when the job is stopped rather than
    // finished.
    EXPECT_EQ(reported, 1);
    ASSERT_FALSE(journal.entries.empty());
    EXPECT_EQ(journal.entries.back().event, "dump compression stopped");
    EXPECT_FALSE(fs::exists(temporary));
    // A stopped job leaves no finished .zst file beside the dump.
    EXPECT_FALSE(fs::exists(dump.string() + ".zst"));
    std::ifstream in(dump, std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(in), {}, content.begin(), content.end()))
        << "the raw dump is whole";
}

} // namespace
} // namespace tarnwick
