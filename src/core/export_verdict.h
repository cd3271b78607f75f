#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interfaces/log_reader.h"
#include "interfaces/text_decoder.h"

namespace tarnwick {

// The export utility's own last word, the line it ends its log with.
struct ExportVerdict {
    enum class Kind {
        None,         // no log, an empty one, or one without a verdict or a message line
        Success,      // "Export terminated successfully without warnings."
        Warnings,     // "Export terminated successfully with warnings."
        Unsuccessful, // "EXP-00000: Export terminated unsuccessfully"
        MessagesOnly, // no verdict, but the utility's messages: `line` is the last of them
    };
    Kind kind = Kind::None;
    std::string line; // in UTF-8 whatever the log's charset, without blanks around it
};

// The verdict is the utility's last line; a long log's end is plenty to find it.
inline constexpr std::size_t kVerdictTailBytes = 64 * 1024;

// How logs are read: the reader of their ends, the converters, and the charset
// the utility writes in when NLS_LANG names one (otherwise each is tried).
struct LogReading {
    LogReader& reader;
    const TextDecoder& decoder;
    std::optional<Charset> charset;
};

// The charset of the character-set part of NLS_LANG ("JAPANESE_JAPAN.JA16SJIS"),
// when it is one we read.
std::optional<Charset> CharsetOfNlsLang(std::string_view nlsLang);

// The last verdict line in the text of a log (or of its end), in English or in
// Japanese. `cutAtStart`: the text begins somewhere inside a line.
ExportVerdict VerdictOfLogText(std::string_view text, const LogReading& reading, bool cutAtStart = false);

// Reads the end of the log file; a missing log, or anything but a plain file,
// gives no verdict. An empty path (a release that writes no log) gives none.
ExportVerdict VerdictOfLogFile(const LogReading& reading, const std::string& path);

} // namespace tarnwick
