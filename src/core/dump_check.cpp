#include "core/dump_check.h"

#include <string_view>

namespace tarnwick {

namespace {

// A dump written by Oracle's export begins with the byte 0x03, two bytes of
// character-set id, then "EXPORT:V" and the version ("EXPORT:V08.01.07").
constexpr std::size_t kHeadBytes = 12;
constexpr std::string_view kSignature = "EXPORT:V";

bool looksLikeADump(std::string_view head) {
    return head.size() >= kHeadBytes && head[0] == '\x03' && head.substr(3, kSignature.size()) == kSignature &&
           head[11] >= '0' && head[11] <= '9';
}

} // namespace

DumpCheck CheckDump(BackupFiles& files, const std::string& dump) {
    BackupFiles::Look look = files.look(dump, kHeadBytes);
    if (!look.regular || look.size == 0)
        return {DumpCheck::Kind::Missing, "ダンプファイルが作成されていません: " + dump};
    // Not a failure: we have not seen the header of every release.
    if (!looksLikeADump(look.head))
        return {DumpCheck::Kind::UnknownHeader, "ダンプファイルの先頭がエクスポートの形式ではありません: " + dump};
    return {};
}

} // namespace tarnwick
