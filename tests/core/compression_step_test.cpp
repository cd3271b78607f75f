/*
 * Tests the step that runs after a good export. It checks for compression leftovers of the dump
 * and compresses the dump through InPlaceCompressionRunner when the setting asks. It then journals
 * what happened and reports exactly one Outcome naming the file that now stands as the generation.
 * FakeDumpCompressor is scripted with the compression answer and a leftover problem, and it
 * records the requests and leftover checks it received. A last test covers the journal entry for a
 * run whose compression was not followed.
 */
#include "core/compression_step.h"

#include <gtest/gtest.h>

#include "core/in_place_compression.h"
#include "support/case_names.h"
#include "support/fake_dump_compressor.h"
#include "support/fake_journal.h"

namespace tarnwick {
namespace {

using Format = CompressionFormat;
const std::string kDump = "/srv/backup/Exp80_scott_土.dmp";

// generation is the path the outcome must name: the dump plus ".zst" or ".gz" after a successful
// compression, and the raw dump when compression is off or failed. events lists the journal events
// in the order they must appear.
struct Case {
    const char* name;
    CompressionSetting setting;
    CompressionResult answer;
    std::string leftoverProblem;
    std::string generation;
    bool warns = false;
    std::vector<std::string> events;
};

class AfterAGoodExport : public testing::TestWithParam<Case> {};

TEST_P(AfterAGoodExport, TheDumpIsCompressedAsSetAndTheOutcomeSaysWhichFileIsTheGeneration) {
    const Case& c = GetParam();
    FakeDumpCompressor compressor;
    compressor.answer = c.answer;
    compressor.leftoverProblem = c.leftoverProblem;
    InPlaceCompressionRunner runner(compressor);
    FakeJournal journal;
    std::vector<CompressionStep::Outcome> outcomes;
    CompressionStep(compressor, runner, journal).run(kDump, c.setting, [&](const auto& outcome) {
        outcomes.push_back(outcome);
    });

    // Exactly one outcome per run, whichever path the step took.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].generation, c.generation);
    EXPECT_EQ(!outcomes[0].warning.empty(), c.warns) << outcomes[0].warning;
    // The leftover check happens once for the dump even when the format is None.
    EXPECT_EQ(compressor.leftoverChecks(), std::vector<std::string>{kDump}) << "every followed run clears leftovers";
    std::vector<std::string> events;
    for (const JournalEntry& entry : journal.entries)
        events.push_back(entry.event);
    EXPECT_EQ(events, c.events);
    // With None the compressor gets no request. Otherwise it gets exactly one, carrying the dump,
    // format and level unchanged from the setting.
    if (c.setting.format == Format::None) {
        EXPECT_TRUE(compressor.requests().empty());
    } else {
        ASSERT_EQ(compressor.requests().size(), 1u);
        EXPECT_EQ(compressor.requests()[0].dumpFile, kDump);
        EXPECT_EQ(compressor.requests()[0].format, c.setting.format);
        EXPECT_EQ(compressor.requests()[0].level, c.setting.level);
    }
}

const CompressionResult kDone{.compressed = true, .rawBytes = 5000, .compressedBytes = 900};
// A result with a failure text and no compressed flag. It must leave the raw dump as the
// generation and raise a warning.
const CompressionResult kFull{.failure = "一時ファイルに書き込めません: No space left on device"};

// A leftover that cannot be removed adds "compression leftover kept" before any compression event
// and does not stop the run, even when compression is off.
const Case kCases[] = {
    {"off", {Format::None, 0}, kDone, "", kDump, false, {}},
    {"zstd", {Format::Zstd, 3}, kDone, "", kDump + ".zst", false, {"dump compressed"}},
    {"gzip at level 9", {Format::Gzip, 9}, kDone, "", kDump + ".gz", false, {"dump compressed"}},
    {"full disk keeps the raw dump", {Format::Zstd, 3}, kFull, "", kDump, true, {"dump compression failed"}},
    {"a leftover that cannot go is said and the run goes on", {Format::Gzip, 6}, kDone, "Permission denied",
     kDump + ".gz", false, {"compression leftover kept", "dump compressed"}},
    {"leftover without compression", {Format::None, 0}, kDone, "Permission denied", kDump, false,
     {"compression leftover kept"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, AfterAGoodExport, testing::ValuesIn(kCases), CaseName());

TEST(CompressionStep, TheWarningNamesTheDumpAndTheReason) {
    FakeDumpCompressor compressor;
    compressor.answer = kFull;
    InPlaceCompressionRunner runner(compressor);
    FakeJournal journal;
    std::string warning;
    CompressionStep(compressor, runner, journal).run(kDump, {Format::Zstd, 3}, [&](const auto& outcome) {
        warning = outcome.warning;
    });
    EXPECT_NE(warning.find(kDump), std::string::npos) << warning;
    EXPECT_NE(warning.find("No space left on device"), std::string::npos) << warning;
    // The failure entry is the first one journaled, since no leftover problem is scripted here.
    EXPECT_EQ(journal.entries.at(0).priority, JournalPriority::Warning);
}

TEST(CompressionStep, PlainUnattendedRunSaysOnceThatItCompressedNothing) {
    // The entry is built directly, without running the step. Its reason must mention "--wait /A".
    JournalEntry entry = CompressionSkippedUnfollowed(kDump, {Format::Gzip, 6});
    EXPECT_EQ(entry.event, "dump not compressed");
    EXPECT_EQ(entry.field("dump"), kDump);
    EXPECT_EQ(entry.field("format"), "gzip");
    EXPECT_NE(entry.field("reason").find("--wait /A"), std::string::npos);
}

} // namespace
} // namespace tarnwick
