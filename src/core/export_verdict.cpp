#include "core/export_verdict.h"

namespace tarnwick {
namespace {

constexpr std::string_view kPrefix = "Export terminated ";

ExportVerdict::Kind kindOf(std::string_view line) {
    std::string_view rest = line.substr(kPrefix.size());
    if (rest.rfind("successfully without warnings", 0) == 0)
        return ExportVerdict::Kind::Success;
    if (rest.rfind("successfully with warnings", 0) == 0)
        return ExportVerdict::Kind::Warnings;
    if (rest.rfind("unsuccessfully", 0) == 0)
        return ExportVerdict::Kind::Unsuccessful;
    return ExportVerdict::Kind::None;
}

} // namespace

ExportVerdict VerdictOfLogText(std::string_view text) {
    ExportVerdict verdict;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        // A failure comes as "EXP-00000: Export terminated unsuccessfully".
        if (std::size_t at = line.find(kPrefix); at != std::string_view::npos) {
            line.remove_prefix(at);
            ExportVerdict::Kind kind = kindOf(line);
            if (kind != ExportVerdict::Kind::None)
                verdict = {kind, std::string(line)};
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return verdict;
}

} // namespace tarnwick
