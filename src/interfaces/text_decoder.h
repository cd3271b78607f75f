#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The character sets Oracle's utilities write their logs in on a Japanese
// installation (the character-set part of NLS_LANG).
enum class Charset { Utf8, EucJp, ShiftJis };

// Turns a log's text into UTF-8. Abstract because the conversion tables are the
// system's, not ours; the real implementation is IconvDecoder.
class TextDecoder {
public:
    virtual ~TextDecoder() = default;
    // The text in UTF-8, or nothing when it is not valid in `from`.
    virtual std::optional<std::string> toUtf8(std::string_view text, Charset from) const = 0;
};

} // namespace tarnwick
