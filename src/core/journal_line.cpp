/*
 * Turns a JournalEntry into one text line: the event, a colon, then each field as name=value in
 * the order the entry holds them. A value is quoted only when it needs it, so a line can be split
 * on blanks.
 */
#include "core/journal_line.h"

#include <cstdio>

namespace tarnwick {

namespace {

// Empty values are quoted, so that "name=" never appears bare. Bytes 0x80 and above pass through,
// so UTF-8 text such as Japanese stays unquoted.
bool needsQuotes(const std::string& value) {
    if (value.empty())
        return true;
    for (unsigned char c : value) {
        if (c <= ' ' || c == '"' || c == '\\' || c == '=' || c == 0x7f)
            return true;
    }
    return false;
}

std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control bytes become \xNN (0x01 gives "\x01"), and the eight-byte buffer holds
            // those four characters and the NUL.
            if (c < ' ' || c == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                out += escape;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

} // namespace

std::string JournalLine(const JournalEntry& entry) {
    std::string line = entry.event + ":";
    for (const auto& [name, value] : entry.fields)
        line += " " + name + "=" + (needsQuotes(value) ? quoted(value) : value);
    return line;
}

} // namespace tarnwick
