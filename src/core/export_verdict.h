#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The export utility's own last word, the line it ends its log with.
struct ExportVerdict {
    enum class Kind {
        None,         // no log, an empty one, or one without a verdict line
        Success,      // "Export terminated successfully without warnings."
        Warnings,     // "Export terminated successfully with warnings."
        Unsuccessful, // "Export terminated unsuccessfully"
    };
    Kind kind = Kind::None;
    std::string line; // from "Export terminated" to the end of its line, without the line break
};

// The last verdict line in the text of a log (or of its end).
ExportVerdict VerdictOfLogText(std::string_view text);

// The verdict is the utility's last line; a long log's end is plenty to find it.
inline constexpr std::size_t kVerdictTailBytes = 64 * 1024;

} // namespace tarnwick
