/*
 * Tests how two text values become a compression setting, how that setting is read from a settings
 * store, and how a compression result becomes a journal entry and a warning. In the parameterised
 * cases, ParseCompressionSetting gets the Compression and CompressionLevel strings and returns
 * either a CompressionSetting or an ErrorInfo. For an accepted pair the whole setting is compared.
 * For a refused pair the test checks the number, the source, the key the description names and the
 * allowed values it lists. ReadCompressionSetting is run against a FakeSettingsStore that is
 * filled step by step and then made to fail a read.
 */
#include "core/compression_setting.h"

#include <gtest/gtest.h>

#include "core/journal_line.h"
#include "support/case_names.h"
#include "support/fake_settings_store.h"

namespace tarnwick {
namespace {

using Format = CompressionFormat;

// One row of the table. An empty refusedKey means the pair must parse. Refused rows leave format
// and expectedLevel at {} and 0, and the test never reads them.
struct Case {
    const char* name;
    std::string compression;
    std::string level;
    Format format = Format::None;
    int expectedLevel = 0;
    // For a refused value: the key the report names and the allowed values it lists.
    std::string refusedKey;
    std::string allowed;
};

class CompressionKeys : public testing::TestWithParam<Case> {};

TEST_P(CompressionKeys, AreTakenOrRefusedWithAReportNamingTheKey) {
    const Case& c = GetParam();
    auto parsed = ParseCompressionSetting(c.compression, c.level);
    if (c.refusedKey.empty()) {
        // The streamed description is only evaluated when the assertion fails, and then parsed
        // holds an ErrorInfo, so the std::get cannot throw here.
        ASSERT_TRUE(std::holds_alternative<CompressionSetting>(parsed)) << std::get<ErrorInfo>(parsed).description;
        EXPECT_EQ(std::get<CompressionSetting>(parsed), (CompressionSetting{c.format, c.expectedLevel}));
        return;
    }
    ASSERT_TRUE(std::holds_alternative<ErrorInfo>(parsed));
    const ErrorInfo& error = std::get<ErrorInfo>(parsed);
    EXPECT_EQ(error.number, 22);
    EXPECT_EQ(error.source, "Tarnwick");
    // The key is matched together with the text that follows it in the report. As a result
    // "Compression の値「" does not match a report about CompressionLevel, although the bare word
    // "Compression" would.
    EXPECT_NE(error.description.find(c.refusedKey + " の値「"), std::string::npos) << error.description;
    EXPECT_NE(error.description.find(c.allowed), std::string::npos) << error.description;
}

// When the level is empty, zstd defaults to 3 and gzip to 6. The format word ignores case, but a
// leading blank or a file extension is refused. A level must be plain decimal digits within 1–19
// for zstd or 1–9 for gzip, and a leading zero is allowed ("09" is 9). A level beside none is
// never checked. The 20-digit value must be refused as out of range rather than wrap.
const Case kCases[] = {
    {"absent or empty is none", "", "", Format::None},
    {"none", "none", "", Format::None},
    {"a level beside none is not looked at", "none", "abc", Format::None},
    {"zstd takes level 3", "zstd", "", Format::Zstd, 3},
    {"gzip takes level 6", "gzip", "", Format::Gzip, 6},
    {"upper case as typed by hand", "ZSTD", "", Format::Zstd, 3},
    {"mixed case", "GZip", "", Format::Gzip, 6},
    {"zstd level 19", "zstd", "19", Format::Zstd, 19},
    {"zstd level 1", "zstd", "1", Format::Zstd, 1},
    {"gzip level 9", "gzip", "9", Format::Gzip, 9},
    {"leading zero", "gzip", "09", Format::Gzip, 9},
    {"unknown format", "xz", "", {}, 0, "Compression", "zstd, gzip, none"},
    {"file name extension", "zst", "", {}, 0, "Compression", "zstd, gzip, none"},
    {"quoted blank before the word", " zstd", "", {}, 0, "Compression", "zstd, gzip, none"},
    {"a yes is no format", "yes", "", {}, 0, "Compression", "zstd, gzip, none"},
    {"zstd level 0", "zstd", "0", {}, 0, "CompressionLevel", "1〜19 (zstd)"},
    {"zstd's ultra levels need too much memory", "zstd", "22", {}, 0, "CompressionLevel", "1〜19 (zstd)"},
    {"gzip level 10", "gzip", "10", {}, 0, "CompressionLevel", "1〜9 (gzip)"},
    {"negative level", "zstd", "-1", {}, 0, "CompressionLevel", "1〜19"},
    {"sign", "zstd", "+3", {}, 0, "CompressionLevel", "1〜19"},
    {"fraction", "gzip", "6.5", {}, 0, "CompressionLevel", "1〜9"},
    {"word", "gzip", "best", {}, 0, "CompressionLevel", "1〜9"},
    {"number too long to overflow", "zstd", "99999999999999999999", {}, 0, "CompressionLevel", "1〜19"},
};
INSTANTIATE_TEST_SUITE_P(Values, CompressionKeys, testing::ValuesIn(kCases), CaseName());

// A single store is reused, so each stage adds to the keys of the one before: nothing set gives
// None without error, and then gzip with "2" gives {Gzip, 2}.
TEST(CompressionSettingRead, ComesFromTheStartupSectionAndAFailedReadIsAnError) {
    FakeSettingsStore store;
    auto absent = ReadCompressionSetting(store);
    ASSERT_TRUE(std::holds_alternative<CompressionSetting>(absent));
    EXPECT_EQ(std::get<CompressionSetting>(absent).format, Format::None);

    store.set("Compression", "gzip");
    store.set("CompressionLevel", "2");
    auto set = ReadCompressionSetting(store);
    ASSERT_TRUE(std::holds_alternative<CompressionSetting>(set));
    EXPECT_EQ(std::get<CompressionSetting>(set), (CompressionSetting{Format::Gzip, 2}));

    // An unreadable store must not pass for "no compression".
    store.failReadAt(2);
    EXPECT_TRUE(std::holds_alternative<ErrorInfo>(ReadCompressionSetting(store)));
}

TEST(CompressionJournal, OneLineWithSizesRatioAndSecondsOrWhyTheRawDumpWasKept) {
    CompressionRequest request{"/srv/backup/Exp80_scott.dmp", Format::Zstd, 3};
    CompressionResult done{.compressed = true,
                           .compressedFile = "/srv/backup/Exp80_scott.dmp.zst",
                           .rawBytes = 1000000,
                           .compressedBytes = 125000,
                           .compressSeconds = 1.5,
                           .totalSeconds = 2.3};
    JournalEntry entry = CompressionJournalEntry(request, done);
    // The ratio is before over after with two decimals: 1000000 / 125000 = 8.00. The seconds field
    // carries totalSeconds (2.3), not compressSeconds (1.5).
    EXPECT_EQ(JournalLine(entry), "dump compressed: dump=/srv/backup/Exp80_scott.dmp "
                                  "file=/srv/backup/Exp80_scott.dmp.zst format=zstd level=3 before=1000000 "
                                  "after=125000 ratio=8.00 seconds=2.3");
    EXPECT_EQ(entry.priority, JournalPriority::Info);
    // A successful result gives an empty warning, so an empty string means there is nothing to
    // show.
    EXPECT_EQ(CompressionWarning(request, done), "");

    // With compressed left false and a failure text set, the entry becomes a Warning. Its reason
    // is the failure text unchanged, raw=kept says the uncompressed dump remains, and the warning
    // names both the dump and the system's reason.
    CompressionResult full{.failure = "一時ファイルに書き込めません (x): No space left on device"};
    entry = CompressionJournalEntry(request, full);
    EXPECT_EQ(entry.priority, JournalPriority::Warning);
    EXPECT_EQ(entry.event, "dump compression failed");
    EXPECT_EQ(entry.field("reason"), full.failure);
    EXPECT_EQ(entry.field("raw"), "kept");
    std::string warning = CompressionWarning(request, full);
    EXPECT_NE(warning.find("/srv/backup/Exp80_scott.dmp"), std::string::npos);
    EXPECT_NE(warning.find("No space left on device"), std::string::npos);

    // The stopped flag selects its own event name even though a failure text is also set.
    CompressionResult stopped{.stopped = true, .failure = "圧縮を中止しました"};
    EXPECT_EQ(CompressionJournalEntry(request, stopped).event, "dump compression stopped");
}

} // namespace
} // namespace tarnwick
