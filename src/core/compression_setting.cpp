/*
 * Turns the two hand-written compression settings into a format and a level, and turns a finished
 * compression into its journal line and its user warning. Each format's row in kFormats gives the
 * name it is matched by, the level used when none is given and the inclusive range allowed.
 * ReadCompressionSetting reads both keys from the store and hands them to ParseCompressionSetting.
 * A failed store read or a bad value comes back as an ErrorInfo in the variant instead of a
 * setting. CompressionJournalEntry and CompressionWarning take the same request and result once
 * the compression has run.
 */
#include "core/compression_setting.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "core/modBackup.h"

namespace tarnwick {
namespace {

// lowest and highest bound the level inclusively; None has 0 to 0 and never reads a level.
struct FormatRow {
    CompressionFormat format;
    std::string_view name;
    int defaultLevel;
    int lowest;
    int highest;
};

// zstd's levels above 19 need a window of up to 128 MB per worker: a dump must
// compress in bounded memory, so they are not offered.
constexpr FormatRow kFormats[] = {
    {CompressionFormat::None, "none", 0, 0, 0},
    {CompressionFormat::Zstd, "zstd", 3, 1, 19},
    {CompressionFormat::Gzip, "gzip", 6, 1, 9},
};

// Only `a` is lowered, so `b` must already be lowercase, as every table name is: "GZIP" matches
// "gzip".
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// Always EINVAL; the text quotes the key, the rejected value and what the key accepts.
ErrorInfo badValue(std::string_view key, std::string_view value, const std::string& allowed) {
    ErrorInfo error;
    error.number = EINVAL;
    error.source = "Tarnwick";
    error.description = "設定ファイルの " + std::string(key) + " の値「" + std::string(value) +
                        "」は使えません。使える値: " + allowed;
    return error;
}

// One decimal place, so 12.345 seconds is written "12.3".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

// A value that is in no row is written "none".
std::string_view CompressionFormatName(CompressionFormat format) {
    for (const FormatRow& row : kFormats) {
        if (row.format == format)
            return row.name;
    }
    return "none";
}

std::variant<CompressionSetting, ErrorInfo> ParseCompressionSetting(std::string_view compression,
                                                                    std::string_view level) {
    // An empty value picks the first row (None) without any matching. Otherwise the first row
    // whose name matches wins, and `!chosen` stops later rows from replacing it: "Zstd" selects
    // the zstd row.
    const FormatRow* chosen = compression.empty() ? &kFormats[0] : nullptr;
    for (const FormatRow& row : kFormats) {
        if (!chosen && equalsIgnoringAsciiCase(compression, row.name))
            chosen = &row;
    }
    if (!chosen)
        return badValue(kCompressionKey, compression, "zstd, gzip, none");

    CompressionSetting setting{chosen->format, chosen->defaultLevel};
    // With None, the level is never read, so even a bad level passes. An empty level keeps the
    // row's default, for example 3 for zstd.
    if (chosen->format == CompressionFormat::None || level.empty())
        return setting;
    // Digits only, and few of them: no sign, no blank, no overflow.
    const bool digits = level.size() <= 3 && std::all_of(level.begin(), level.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    int number = 0;
    if (digits)
        std::from_chars(level.data(), level.data() + level.size(), number);
    // "20" for zstd is all digits but above 19, so it fails with the allowed text "1〜19 (zstd)";
    // "0" for gzip fails below 1.
    if (!digits || number < chosen->lowest || number > chosen->highest)
        return badValue(kCompressionLevelKey, level,
                        std::to_string(chosen->lowest) + "〜" + std::to_string(chosen->highest) + " (" +
                            std::string(chosen->name) + ")");
    setting.level = number;
    return setting;
}

std::variant<CompressionSetting, ErrorInfo> ReadCompressionSetting(SettingsStore& store) {
    // The "" default makes an absent key parse as an empty value. A nullopt counts as a failed
    // read and gives EIO.
    std::optional<std::string> compression = store.read(kApplicationName, kSettingsSection, kCompressionKey, "");
    std::optional<std::string> level = store.read(kApplicationName, kSettingsSection, kCompressionLevelKey, "");
    if (!compression || !level) {
        ErrorInfo error;
        error.number = EIO;
        error.source = "Tarnwick";
        error.description = "レジストリ情報の取得に失敗しました。";
        return error;
    }
    return ParseCompressionSetting(*compression, *level);
}

JournalEntry CompressionJournalEntry(const CompressionRequest& request, const CompressionResult& result) {
    JournalEntry entry;
    // The ratio is raw bytes over compressed bytes: 1000 raw and 250 compressed give "4.00". Zero
    // compressed bytes gives 0.00 instead of a division by zero.
    if (result.compressed) {
        entry.event = "dump compressed";
        entry.fields = {{"dump", request.dumpFile},
                        {"file", result.compressedFile},
                        {"format", std::string(CompressionFormatName(request.format))},
                        {"level", std::to_string(request.level)},
                        {"before", std::to_string(result.rawBytes)},
                        {"after", std::to_string(result.compressedBytes)}};
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f",
                      result.compressedBytes ? double(result.rawBytes) / double(result.compressedBytes) : 0.0);
        entry.fields.emplace_back("ratio", ratio);
        entry.fields.emplace_back("seconds", secondsText(result.totalSeconds));
        return entry;
    }
    // A stopped or failed compression is a Warning with no sizes, and the line records that the
    // raw dump was kept.
    entry.priority = JournalPriority::Warning;
    entry.event = result.stopped ? "dump compression stopped" : "dump compression failed";
    entry.fields = {{"dump", request.dumpFile},
                    {"format", std::string(CompressionFormatName(request.format))},
                    {"reason", result.failure},
                    {"raw", "kept"}};
    return entry;
}

std::string CompressionWarning(const CompressionRequest& request, const CompressionResult& result) {
    // The empty string on success is what CompressDumpStep checks to decide whether to warn.
    if (result.compressed)
        return {};
    return "ダンプファイルを圧縮できませんでした（圧縮前のファイルを残しました）: " + request.dumpFile + ": " +
           result.failure;
}

} // namespace tarnwick
