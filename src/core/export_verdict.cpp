#include "core/export_verdict.h"

#include <array>
#include <vector>

namespace tarnwick {
namespace {

// A failure in every language: the Japanese utility writes
// "EXP-00000: エラーが発生したためエクスポートを終了します。".
constexpr std::string_view kFailureCode = "EXP-00000";

struct Known {
    std::string_view text; // without its final full stop
    ExportVerdict::Kind kind;
};
// Release 8.0 writes its failure in lower case: English is compared without
// regard to case.
constexpr std::array kEnglish = {
    Known{"export terminated successfully without warnings", ExportVerdict::Kind::Success},
    Known{"export terminated successfully with warnings", ExportVerdict::Kind::Warnings},
    Known{"export terminated unsuccessfully", ExportVerdict::Kind::Unsuccessful},
};
constexpr std::array kJapanese = {
    Known{"エクスポートは警告なしで正常終了しました", ExportVerdict::Kind::Success},
    Known{"エクスポートは正常に終了しましたが、警告が発生しました", ExportVerdict::Kind::Warnings},
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view line) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    return line;
}

std::string_view withoutFullStop(std::string_view line) {
    for (std::string_view stop : {std::string_view("."), std::string_view("。")}) {
        if (line.ends_with(stop))
            return line.substr(0, line.size() - stop.size());
    }
    return line;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// "EXP-00091: ..." or "ORA-01017: ...": one of the utility's or the database's messages.
bool isMessageLine(std::string_view line) {
    return (line.starts_with("EXP-") || line.starts_with("ORA-")) && line.size() > 4 && line[4] >= '0' &&
           line[4] <= '9';
}

ExportVerdict::Kind kindOf(std::string_view line) {
    if (line.starts_with(kFailureCode))
        return ExportVerdict::Kind::Unsuccessful;
    std::string_view text = withoutFullStop(line);
    for (const Known& known : kEnglish) {
        if (equalIgnoringAsciiCase(text, known.text))
            return known.kind;
    }
    for (const Known& known : kJapanese) {
        if (text == known.text)
            return known.kind;
    }
    return ExportVerdict::Kind::None;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// What no charset reads: the ASCII stays, every run of other bytes becomes one
// U+FFFD, so that no broken byte reaches the journal or the desktop.
std::string asciiOnly(std::string_view line) {
    std::string out;
    bool inRun = false;
    for (unsigned char c : line) {
        if (c < 0x80) {
            out += char(c);
            inRun = false;
        } else if (!inRun) {
            out += kReplacement;
            inRun = true;
        }
    }
    return out;
}

// The log's lines in UTF-8. A log is written in one charset: the first of the
// candidates that reads the whole text is taken; only where none does is each
// line read on its own.
std::vector<std::string> decodedLines(std::string_view text, const LogReading& reading) {
    std::vector<Charset> candidates;
    if (reading.charset)
        candidates = {*reading.charset};
    else
        candidates = {Charset::Utf8, Charset::EucJp, Charset::ShiftJis};

    auto decode = [&](std::string_view part) -> std::optional<std::string> {
        if (isAscii(part))
            return std::string(part);
        for (Charset charset : candidates) {
            if (auto utf8 = reading.decoder.toUtf8(part, charset))
                return utf8;
        }
        return std::nullopt;
    };

    std::vector<std::string> lines;
    if (!isAscii(text)) {
        for (Charset charset : candidates) {
            if (auto whole = reading.decoder.toUtf8(text, charset)) {
                for (std::string_view line : linesOf(*whole))
                    lines.emplace_back(line);
                return lines;
            }
        }
    }
    for (std::string_view line : linesOf(text)) {
        std::optional<std::string> utf8 = decode(line);
        lines.push_back(utf8 ? *utf8 : asciiOnly(line));
    }
    return lines;
}

} // namespace

std::optional<Charset> CharsetOfNlsLang(std::string_view nlsLang) {
    std::size_t dot = nlsLang.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string_view name = trimmed(nlsLang.substr(dot + 1));
    struct Name {
        std::string_view oracle;
        Charset charset;
    };
    constexpr Name kNames[] = {
        {"ja16sjis", Charset::ShiftJis}, {"ja16sjistilde", Charset::ShiftJis},
        {"ja16euc", Charset::EucJp},     {"ja16euctilde", Charset::EucJp},
        {"al32utf8", Charset::Utf8},     {"utf8", Charset::Utf8},
    };
    for (const Name& known : kNames) {
        if (equalIgnoringAsciiCase(name, known.oracle))
            return known.charset;
    }
    return std::nullopt;
}

ExportVerdict VerdictOfLogText(std::string_view text, const LogReading& reading, bool cutAtStart) {
    // A line feed is never part of a character in any of the three charsets, so
    // the part of a line cut off at the start can be dropped before decoding.
    if (cutAtStart) {
        std::size_t firstEnd = text.find('\n');
        text = firstEnd == std::string_view::npos ? std::string_view() : text.substr(firstEnd + 1);
    }
    ExportVerdict verdict;
    std::string lastMessage;
    for (const std::string& decoded : decodedLines(text, reading)) {
        std::string_view line = trimmed(decoded);
        ExportVerdict::Kind kind = kindOf(line);
        if (kind != ExportVerdict::Kind::None)
            verdict = {kind, std::string(line)};
        else if (isMessageLine(line))
            lastMessage = line;
    }
    if (verdict.kind == ExportVerdict::Kind::None && !lastMessage.empty())
        verdict = {ExportVerdict::Kind::MessagesOnly, lastMessage};
    return verdict;
}

ExportVerdict VerdictOfLogFile(const LogReading& reading, const std::string& path) {
    if (path.empty())
        return {};
    std::string tail = reading.reader.tail(path, kVerdictTailBytes);
    return VerdictOfLogText(tail, reading, tail.size() >= kVerdictTailBytes);
}

} // namespace tarnwick
