#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The settings file is the only way to set up a machine without a display, so it
// is written by hand as often as by us. Its format is small enough to read at a
// glance and has no syntax that could turn a password into something else:
//
//   [Startup]
//   Connect0 = scott
//   Connect1=pa;ss, word      <- taken literally: no comments, lists or escapes
//   FilePath="  leading blanks kept "
//
// - Lines end with LF or CR LF; the last line may end with a CR alone. A UTF-8
//   byte order mark at the very start is skipped.
// - Blank lines, and lines whose first non-blank character is ';' or '#', are
//   ignored. Blanks are spaces and tabs.
// - "[name]" starts a section; blanks around the line and around the name are
//   ignored.
// - "Key=value": blanks around the key, after '=' and at the end of the line are
//   ignored; everything else is the value, byte for byte. Keys are case-sensitive;
//   a key given twice keeps its last value.
// - A value that starts with '"' runs to the next '"' that is not escaped and may
//   span lines; inside it \" stands for '"' and \\ for '\', any other backslash
//   for itself.
//
// A file is corrupt, and is not read at all, when it has
// - a line starting with '[' that does not end with ']',
// - any other line that is neither blank nor a comment and has no '=' or only
//   blanks before its first '=',
// - a quoted value without its closing quote,
// - anything but blanks between a closing quote and the end of its line.
//
// Entries are keyed "section/key", the way the settings class names them; a key
// outside any section is keyed by its name alone.
using SettingsFileEntries = std::map<std::string, std::string>;

// The entries of a file, or nullopt when it is corrupt.
std::optional<SettingsFileEntries> ParseSettingsFile(std::string_view content);

// The text of a file holding exactly these entries, each value quoted when it has
// blanks at either end, a quote, a backslash or a control character, so that it
// reads back byte for byte. Keys outside any section come first, then each
// section once, in name order. nullopt when an entry's name cannot be written so
// that it reads back the same (an empty key, a key with '=' or a line break, ...):
// better no file than a different one.
std::optional<std::string> WriteSettingsFile(const SettingsFileEntries& entries);

} // namespace tarnwick
