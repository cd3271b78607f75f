#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "interfaces/dump_compressor.h"
#include "interfaces/error_info.h"
#include "interfaces/journal.h"
#include "interfaces/settings_store.h"

namespace tarnwick {

// Whether, and how hard, a followed run compresses its dump. Set only by hand in
// the settings file: the keys "Compression" (zstd, gzip or none) and
// "CompressionLevel" in the section the other settings live in.
struct CompressionSetting {
    CompressionFormat format = CompressionFormat::None;
    int level = 0; // the format's own default when the level key is absent or empty

    bool operator==(const CompressionSetting&) const = default;
};

inline constexpr const char* kCompressionKey = "Compression";
inline constexpr const char* kCompressionLevelKey = "CompressionLevel";

// The two values as written. An unknown format or a level out of the format's
// range gives an error that names the key and what it accepts: a run with a
// mistyped value must not quietly go uncompressed.
std::variant<CompressionSetting, ErrorInfo> ParseCompressionSetting(std::string_view compression,
                                                                    std::string_view level);

// Reads both keys from the store (absent means none) and parses them.
std::variant<CompressionSetting, ErrorInfo> ReadCompressionSetting(SettingsStore& store);

std::string_view CompressionFormatName(CompressionFormat format);

// One line per compression: the file, the sizes before and after, the ratio and the
// seconds; or why it failed, with the raw dump kept.
JournalEntry CompressionJournalEntry(const CompressionRequest& request, const CompressionResult& result);

// What the user is told of a compression that did not happen: the raw dump is kept.
std::string CompressionWarning(const CompressionRequest& request, const CompressionResult& result);

} // namespace tarnwick
