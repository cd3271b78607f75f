#include "core/settings_file.h"

#include <utility>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// One physical line: [start, contentEnd) is its text without LF, CR LF or (at the
// very end of the text) CR, `next`
// where the following line starts.
struct Line {
    std::size_t start;
    std::size_t contentEnd;
    std::size_t next;
};

Line lineAt(std::string_view text, std::size_t start) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
        // A last line cut off after its CR (an editor that was told to write CR LF
        // and left the final LF out) ends there all the same.
        std::size_t end = text.size();
        if (end > start && text[end - 1] == '\r')
            --end;
        return {start, end, text.size()};
    }
    std::size_t end = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
    return {start, end, lf + 1};
}

// Reads a quoted value whose opening quote stands at `quote`. Gives the value and
// the position after its closing quote, or nullopt when the quote never closes.
std::optional<std::pair<std::string, std::size_t>> readQuoted(std::string_view text, std::size_t quote) {
    std::string value;
    std::size_t i = quote + 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            value += text[i + 1];
            i += 2;
        } else if (c == '"') {
            return std::make_pair(std::move(value), i + 1);
        } else {
            value += c;
            ++i;
        }
    }
    return std::nullopt;
}

bool needsQuotes(std::string_view value) {
    if (value.empty())
        return false;
    if (isBlank(value.front()) || isBlank(value.back()))
        return true;
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

void appendValue(std::string& out, std::string_view value) {
    if (!needsQuotes(value)) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

// A name that reads back as itself once written on a line of its own.
bool writableName(std::string_view name) {
    return !name.empty() && !isBlank(name.front()) && !isBlank(name.back()) &&
           name.find('\n') == std::string_view::npos;
}

bool writableKey(std::string_view key) {
    return writableName(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';' && key.front() != '#';
}

// Where a "section/key" name goes: under the first '/' that leaves a section and a
// key that can both be written. Section names may hold '/' and '=' themselves,
// keys only '/'.
std::optional<std::pair<std::string_view, std::string_view>> sectionAndKey(std::string_view name) {
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
        std::string_view section = name.substr(0, slash);
        std::string_view key = name.substr(slash + 1);
        if (writableName(section) && writableKey(key))
            return std::make_pair(section, key);
    }
    return std::nullopt;
}

} // namespace

std::optional<SettingsFileEntries> ParseSettingsFile(std::string_view text) {
    SettingsFileEntries entries;
    std::string prefix; // "section/" or empty outside any section
    std::size_t pos = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    while (pos < text.size()) {
        Line line = lineAt(text, pos);
        std::string_view content = text.substr(line.start, line.contentEnd - line.start);
        std::string_view trimmed = trimBlanks(content);
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
            pos = line.next;
            continue;
        }
        if (trimmed.front() == '[') {
            if (trimmed.size() < 2 || trimmed.back() != ']')
                return std::nullopt;
            std::string_view section = trimBlanks(trimmed.substr(1, trimmed.size() - 2));
            prefix = section.empty() ? std::string() : std::string(section) + '/';
            pos = line.next;
            continue;
        }

        std::size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        std::string_view key = trimBlanks(content.substr(0, equals));
        if (key.empty())
            return std::nullopt;

        std::size_t valueStart = line.start + equals + 1;
        while (valueStart < line.contentEnd && isBlank(text[valueStart]))
            ++valueStart;
        std::string value;
        if (valueStart < line.contentEnd && text[valueStart] == '"') {
            auto quoted = readQuoted(text, valueStart);
            if (!quoted)
                return std::nullopt;
            value = std::move(quoted->first);
            // The closing quote may stand on a later line than the key.
            Line rest = lineAt(text, quoted->second);
            if (!trimBlanks(text.substr(rest.start, rest.contentEnd - rest.start)).empty())
                return std::nullopt;
            pos = rest.next;
        } else {
            value = trimBlanks(text.substr(valueStart, line.contentEnd - valueStart));
            pos = line.next;
        }
        entries[prefix + std::string(key)] = std::move(value);
    }
    return entries;
}

std::optional<std::string> WriteSettingsFile(const SettingsFileEntries& entries) {
    using Lines = std::vector<std::pair<std::string_view, std::string_view>>;
    Lines topLevel;
    std::map<std::string_view, Lines> sections;
    for (const auto& [name, value] : entries) {
        if (auto placed = sectionAndKey(name)) {
            sections[placed->first].emplace_back(placed->second, value);
            continue;
        }
        // A name the section syntax cannot carry, "a /b" or "/b", is written whole
        // outside any section, where it reads back the same.
        if (!writableKey(name))
            return std::nullopt;
        topLevel.emplace_back(name, value);
    }

    std::string out;
    auto appendLines = [&out](const Lines& lines) {
        for (const auto& [key, value] : lines) {
            out += key;
            out += '=';
            appendValue(out, value);
            out += '\n';
        }
    };
    appendLines(topLevel);
    for (const auto& [section, lines] : sections) {
        if (!out.empty())
            out += '\n';
        out += '[';
        out += section;
        out += "]\n";
        appendLines(lines);
    }
    // The reader drops one byte order mark at the start; a key that itself begins
    // with one needs another in front of it.
    if (out.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        out.insert(0, kByteOrderMark);
    return out;
}

} // namespace tarnwick
