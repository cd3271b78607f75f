// Logs as a Japanese installation writes them, in each of its three charsets,
// read with the system's converters.
#include "posix/iconv_decoder.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "core/export_verdict.h"
#include "posix/log_reader.h"
#include "support/case_names.h"

namespace tarnwick {
namespace {

using Kind = ExportVerdict::Kind;

// The fixture logs are made here from their UTF-8 text, the way the utility
// would write them.
std::string encoded(const std::string& utf8, const char* charset) {
    // Converts UTF-8 text into the named charset with the system's iconv, so every fixture log is
    // built from readable text at test time. A failed open or conversion is reported as a test
    // failure, but the function still returns whatever bytes it produced.
    iconv_t converter = iconv_open(charset, "UTF-8");
    EXPECT_NE(converter, iconv_t(-1)) << charset;
    // iconv counts outLeft down as it writes, so the resize at the end keeps exactly the bytes it
    // filled and drops the rest of this buffer.
    std::string out(utf8.size() * 2 + 16, '\0');
    // iconv takes the input as char** even though it only reads it; the cast is there only to fit
    // that signature.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    char* next = out.data();
    EXPECT_NE(iconv(converter, &in, &inLeft, &next, &outLeft), std::size_t(-1)) << charset;
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(IconvDecoder, TheFixturesAreInTheCharsetsTheyClaim) {
    // "エクスポート" as the JIS tables give it.
    EXPECT_EQ(encoded("エクスポート", "SHIFT_JIS"), "\x83\x47\x83\x4e\x83\x58\x83\x7c\x81\x5b\x83\x67");
    EXPECT_EQ(encoded("エクスポート", "EUC-JP"), "\xa5\xa8\xa5\xaf\xa5\xb9\xa5\xdd\xa1\xbc\xa5\xc8");
    // Each charset is checked in both directions: encoding must give these exact bytes, and
    // decoding those bytes must give the text back.
    IconvDecoder decoder;
    EXPECT_EQ(decoder.toUtf8("\x83\x47\x83\x4e\x83\x58\x83\x7c\x81\x5b\x83\x67", Charset::ShiftJis), "エクスポート");
    EXPECT_EQ(decoder.toUtf8("\xa5\xa8\xa5\xaf\xa5\xb9\xa5\xdd\xa1\xbc\xa5\xc8", Charset::EucJp), "エクスポート");
    // A truncated or invalid sequence gives nullopt rather than partial text, and this holds for
    // each of the three charsets.
    EXPECT_EQ(decoder.toUtf8("\x83", Charset::ShiftJis), std::nullopt) << "cut inside a character";
    EXPECT_EQ(decoder.toUtf8("\xff\xfe", Charset::EucJp), std::nullopt);
    EXPECT_EQ(decoder.toUtf8("\xe3\x83", Charset::Utf8), std::nullopt);
}

// Shared head of every fixture log. Each Case appends its own tail, so only the last lines decide
// the verdict.
const std::string kHead = "\nExport: Release 8.1.7.0.0 - Production on 土 12月 12 02:30:01 2026\n\n"
                          "JA16SJISキャラクタ・セットおよびAL16UTF16 NCHARキャラクタ・セットでエクスポートを実行します\n"
                          "SCOTTのオブジェクトをエクスポートします ...\n"
                          ". . 表                           DEPTをエクスポート中          4行エクスポートされました。\n";

// One expected outcome: the text appended after kHead, the verdict kind it must give, and the line
// that verdict quotes.
struct Case {
    const char* name;
    std::string tail;
    Kind kind;
    std::string line;
};

// One case for each verdict kind, plus an English last line ending in CRLF; its expected line has
// no carriage return, so the reader must strip it.
const Case kCases[] = {
    {"success", "エクスポートは警告なしで正常終了しました。\n", Kind::Success, "エクスポートは警告なしで正常終了しました。"},
    {"warnings",
     "EXP-00091: 問題のある統計をエクスポートしています。\nエクスポートは正常に終了しましたが、警告が発生しました。\n",
     Kind::Warnings, "エクスポートは正常に終了しましたが、警告が発生しました。"},
    {"failure", "EXP-00056: ORACLEエラー1017が発生しました。\nEXP-00000: エラーが発生したためエクスポートを終了します。\n",
     Kind::Unsuccessful, "EXP-00000: エラーが発生したためエクスポートを終了します。"},
    {"messages only", "EXP-00056: ORACLEエラー3113が発生しました。\nORA-03113: 通信チャネルでファイルの終わりが検出されました\n",
     Kind::MessagesOnly, "ORA-03113: 通信チャネルでファイルの終わりが検出されました"},
    {"English on a Japanese installation", "Export terminated successfully with warnings.\r\n", Kind::Warnings,
     "Export terminated successfully with warnings."},
};

struct Encoding {
    const char* iconvName;
    Charset charset;
};
// UTF-8 is listed with the two Japanese charsets, so the same cases also cover a log that needs no
// conversion.
const Encoding kEncodings[] = {{"UTF-8", Charset::Utf8}, {"EUC-JP", Charset::EucJp}, {"SHIFT_JIS", Charset::ShiftJis}};

class JapaneseLog : public testing::TestWithParam<Case> {};

TEST_P(JapaneseLog, IsReadInEachCharsetNamedOrNot) {
    const Case& c = GetParam();
    PosixLogReader reader; // the texts are given here, nothing is read
    IconvDecoder decoder;
    for (const Encoding& encoding : kEncodings) {
        std::string log = encoded(kHead + c.tail, encoding.iconvName);
        // Each encoding is read twice: once with its charset named, and once with nullopt, where
        // the reader must choose a charset itself.
        for (std::optional<Charset> named : {std::optional<Charset>(encoding.charset), std::optional<Charset>()}) {
            SCOPED_TRACE(std::string(encoding.iconvName) + (named ? " named by NLS_LANG" : " tried"));
            ExportVerdict verdict = VerdictOfLogText(log, {reader, decoder, named});
            EXPECT_EQ(verdict.kind, c.kind);
            // The quoted line must come back as UTF-8 whatever the log's charset, so a match shows
            // the bytes were converted and not passed through.
            EXPECT_EQ(verdict.line, c.line) << "always UTF-8";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Verdicts, JapaneseLog, testing::ValuesIn(kCases), CaseName());

TEST(JapaneseLog, ALogInAnotherCharsetThanNamedShowsNoBrokenByte) {
    PosixLogReader reader;
    IconvDecoder decoder;
    std::string log = encoded(kHead + "EXP-00056: ORACLEエラー1017が発生しました。\n", "EUC-JP");
    // An EUC-JP log read as UTF-8: the expected line keeps the ASCII text and has one U+FFFD
    // (bytes EF BF BD) for each undecodable run, so no raw log byte reaches the line.
    ExportVerdict verdict = VerdictOfLogText(log, {reader, decoder, Charset::Utf8});
    EXPECT_EQ(verdict.kind, Kind::MessagesOnly);
    EXPECT_EQ(verdict.line, "EXP-00056: ORACLE\xEF\xBF\xBD" "1017\xEF\xBF\xBD");
}

} // namespace
} // namespace tarnwick
