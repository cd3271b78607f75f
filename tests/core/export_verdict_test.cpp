/*
 * Checks how an export log's text becomes an ExportVerdict: a kind plus the trimmed line that
 * decided it. A parameterized table feeds whole logs to VerdictOfLogText. It expects the last
 * verdict line to win, MessagesOnly when only EXP- or ORA- messages appear, and None otherwise.
 * Further tests cover which charsets the decoder is asked for, how CharsetOfNlsLang maps an
 * NLS_LANG value to a Charset, and how VerdictOfLogFile reads a file on disk. Each entry point
 * takes a LogReading that bundles a reader, a decoder and an optional charset.
 */
#include "core/export_verdict.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"
#include "support/fake_log_reader.h"
#include "support/fake_text_decoder.h"
#include "support/temp_dir.h"

#include <fstream>

namespace tarnwick {
namespace {

using Kind = ExportVerdict::Kind;

// Progress lines with no verdict. Rows append their last lines to it, and on its own it is the
// "still being written" row, which expects Kind::None.
const std::string kHead =
    "\nExport: Release 8.0.5.0.0 - Production on Sat Dec 12 02:30:01 2026\n\n"
    "Connected to: Oracle8 Enterprise Edition Release 8.0.5.0.0 - Production\n"
    "Export done in JA16EUC character set and JA16EUC NCHAR character set\n"
    "About to export SCOTT's objects ...\n"
    ". exporting tables via Conventional Path ...\n"
    ". . exporting table                           DEPT          4 rows exported\n";

// The same log from a Japanese installation, as the utility writes it in UTF-8.
const std::string kJapaneseHead = "\nExport: Release 8.1.7.0.0 - Production\n"
                                  "SCOTTのオブジェクトをエクスポートします ...\n"
                                  ". . 表                           DEPTをエクスポート中          4行エクスポートされました。\n";

// One table row. name labels the instantiation, log is the whole text, and kind and line are the
// expected verdict and quoted line, with line empty for Kind::None.
struct Case {
    const char* name;
    std::string log;
    Kind kind;
    std::string line;
};

class VerdictTest : public testing::TestWithParam<Case> {};

// With std::nullopt as the charset, no NLS_LANG has named one, and the UTF-8 Japanese rows still
// have to pass. The expected line carries no line ending and no surrounding blanks.
TEST_P(VerdictTest, ReadsTheUtilitysLastWord) {
    const Case& c = GetParam();
    FakeLogReader reader;
    FakeTextDecoder decoder;
    ExportVerdict verdict = VerdictOfLogText(c.log, {reader, decoder, std::nullopt});
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.line, c.line);
}

// The rows fix the matching rules. A verdict line matches whatever its case, full stop, CRLF
// ending or indentation. EXP-00000 alone or with any text is a failure, and a line that only
// begins like a verdict matches nothing. The last verdict in the log beats an earlier one. With no
// verdict, MessagesOnly quotes the last EXP- or ORA- message, and EXP-TABLES does not count as a
// message.
const Case kCases[] = {
    {"success", kHead + ". exporting synonyms\nExport terminated successfully without warnings.\n", Kind::Success,
     "Export terminated successfully without warnings."},
    {"warnings", kHead + "EXP-00091: Exporting questionable statistics.\nExport terminated successfully with warnings.\n",
     Kind::Warnings, "Export terminated successfully with warnings."},
    {"unsuccessful", "\nEXP-00056: ORACLE error 1017 encountered\nORA-01017: invalid username/password; logon denied\n"
                     "EXP-00000: Export terminated unsuccessfully\n",
     Kind::Unsuccessful, "EXP-00000: Export terminated unsuccessfully"},
    {"unsuccessful on a line of its own", kHead + "EXP-00002: error in writing to export file\nExport terminated unsuccessfully\n",
     Kind::Unsuccessful, "Export terminated unsuccessfully"},
    {"release 8.0 in lower case", kHead + "EXP-00000: export terminated unsuccessfully\n", Kind::Unsuccessful,
     "EXP-00000: export terminated unsuccessfully"},
    {"lower case without its number", kHead + "export terminated unsuccessfully\n", Kind::Unsuccessful,
     "export terminated unsuccessfully"},
    {"upper case without a full stop", kHead + "EXPORT TERMINATED SUCCESSFULLY WITH WARNINGS\n", Kind::Warnings,
     "EXPORT TERMINATED SUCCESSFULLY WITH WARNINGS"},
    {"success without a full stop", kHead + "Export terminated successfully without warnings\n", Kind::Success,
     "Export terminated successfully without warnings"},
    {"the failure code alone", kHead + "EXP-00000\n", Kind::Unsuccessful, "EXP-00000"},
    {"the failure code with any text", kHead + "EXP-00000: Unbekannter Fehler\n", Kind::Unsuccessful,
     "EXP-00000: Unbekannter Fehler"},
    {"written on the utility's home platform", kHead + "Export terminated successfully without warnings.\r\n",
     Kind::Success, "Export terminated successfully without warnings."},
    {"indented", kHead + "  Export terminated successfully without warnings.  \n", Kind::Success,
     "Export terminated successfully without warnings."},
    {"no line break at the end", kHead + "Export terminated unsuccessfully", Kind::Unsuccessful,
     "Export terminated unsuccessfully"},
    {"the last verdict counts", "Export terminated unsuccessfully\n" + kHead + "Export terminated successfully with warnings.\n",
     Kind::Warnings, "Export terminated successfully with warnings."},
    {"Japanese success", kJapaneseHead + "エクスポートは警告なしで正常終了しました。\n", Kind::Success,
     "エクスポートは警告なしで正常終了しました。"},
    {"Japanese warnings", kJapaneseHead + "EXP-00091: 問題のある統計をエクスポートしています。\n"
                                          "エクスポートは正常に終了しましたが、警告が発生しました。\n",
     Kind::Warnings, "エクスポートは正常に終了しましたが、警告が発生しました。"},
    {"Japanese failure", kJapaneseHead + "EXP-00000: エラーが発生したためエクスポートを終了します。\n",
     Kind::Unsuccessful, "EXP-00000: エラーが発生したためエクスポートを終了します。"},
    {"Japanese without its full stop", kJapaneseHead + "エクスポートは警告なしで正常終了しました\r\n", Kind::Success,
     "エクスポートは警告なしで正常終了しました"},
    {"a sentence that only begins like a verdict", kHead + "Export terminated successfully without warnings, mostly\n",
     Kind::None, ""},
    {"messages without a verdict", kHead + "EXP-00056: ORACLE error 3113 encountered\n"
                                          "ORA-03113: end-of-file on communication channel\n",
     Kind::MessagesOnly, "ORA-03113: end-of-file on communication channel"},
    {"Japanese messages without a verdict", kJapaneseHead + "EXP-00056: ORACLEエラー1017が発生しました。\n",
     Kind::MessagesOnly, "EXP-00056: ORACLEエラー1017が発生しました。"},
    {"a table named like a message is none", kHead + "EXP-TABLES were exported\n", Kind::None, ""},
    {"still being written", kHead, Kind::None, ""},
    {"empty", "", Kind::None, ""},
};

// CaseName() is the name generator, so each instantiation carries its row's name.
INSTANTIATE_TEST_SUITE_P(Logs, VerdictTest, testing::ValuesIn(kCases), CaseName());

// Charset::ShiftJis is named and the decoder is taught nothing. The undecodable bytes must not
// reach the verdict as they are: the expected line has one three-byte sequence in their place,
// while "EXP-00056: " and " 1017" survive.
TEST(VerdictOfLogText, WhatNoCharsetReadsReachesNobodyAsBrokenBytes) {
    FakeLogReader reader;
    FakeTextDecoder decoder; // reads none of these bytes
    ExportVerdict verdict =
        VerdictOfLogText(kHead + "EXP-00056: \x82\xa0\x82\xa2 1017\n", {reader, decoder, Charset::ShiftJis});
    EXPECT_EQ(verdict.kind, Kind::MessagesOnly);
    EXPECT_EQ(verdict.line, "EXP-00056: \xEF\xBF\xBD 1017");
}

// With a named charset, only that charset is asked for. With none, the recorded order is Utf8
// first and then EucJp, so the order of attempts is part of what is checked.
TEST(VerdictOfLogText, ACharsetNamedByNlsLangIsTheOnlyOneAsked) {
    const std::string euc = "\xa5\xa8\xa5\xaf\xa5\xb9\xa5\xdd\xa1\xbc\xa5\xc8"; // read as the verdict below
    FakeLogReader reader;
    FakeTextDecoder decoder;
    decoder.teach(Charset::EucJp, euc, "エクスポートは警告なしで正常終了しました。");
    ExportVerdict verdict = VerdictOfLogText(euc, {reader, decoder, Charset::EucJp});
    EXPECT_EQ(verdict.kind, Kind::Success);
    EXPECT_EQ(decoder.asked, std::vector<Charset>{Charset::EucJp});

    decoder.asked.clear();
    verdict = VerdictOfLogText(euc, {reader, decoder, std::nullopt});
    EXPECT_EQ(verdict.kind, Kind::Success) << "each charset is tried when none is named";
    EXPECT_EQ(decoder.asked, (std::vector<Charset>{Charset::Utf8, Charset::EucJp}));
}

// Only the part after the dot decides, and its case is ignored. The trailing TILDE variant still
// gives ShiftJis, and AL32UTF8 and UTF8 both give Utf8. An unlisted charset, a value with no dot,
// or an empty value gives nullopt.
TEST(CharsetOfNlsLang, TakesTheCharacterSetPart) {
    struct Case {
        const char* nlsLang;
        std::optional<Charset> charset;
    };
    const Case cases[] = {
        {"JAPANESE_JAPAN.JA16SJIS", Charset::ShiftJis}, {"Japanese_Japan.ja16sjis", Charset::ShiftJis},
        {"JAPANESE_JAPAN.JA16SJISTILDE", Charset::ShiftJis}, {"JAPANESE_JAPAN.JA16EUC", Charset::EucJp},
        {"AMERICAN_AMERICA.AL32UTF8", Charset::Utf8},   {".UTF8", Charset::Utf8},
        {"AMERICAN_AMERICA.WE8ISO8859P1", std::nullopt}, {"JAPANESE_JAPAN", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharsetOfNlsLang(c.nlsLang), c.charset) << c.nlsLang;
}

// One LogReading serves every call. After the missing file and the empty path, reader.asked holds
// exactly one request, so the empty path never reaches the reader.
TEST(VerdictOfLogFile, ReadsTheEndOfALongLogAndNothingElse) {
    TempDir temp;
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(temp.path() / name, std::ios::binary) << text;
        return (temp.path() / name).string();
    };
    FakeLogReader reader;
    FakeTextDecoder decoder;
    LogReading reading{reader, decoder, std::nullopt};
    EXPECT_EQ(VerdictOfLogFile(reading, (temp.path() / "missing.log").string()).kind, Kind::None);
    EXPECT_EQ(VerdictOfLogFile(reading, "").kind, Kind::None) << "a release that writes no log";
    EXPECT_TRUE(reader.asked.size() == 1u) << "nothing is read for no log";

    // The file opens with a failure verdict and ends with a warnings verdict after twenty thousand
    // table lines. The verdict must still come out as Warnings from the end of the file.
    std::string log = "EXP-00000: Export terminated unsuccessfully\n";
    for (int i = 0; i < 20000; ++i)
        log += ". . exporting table                      T" + std::to_string(i) + "          4 rows exported\n";
    EXPECT_EQ(VerdictOfLogFile(reading, write("long.log", log + "Export terminated successfully with warnings.\n")).kind,
              Kind::Warnings);

    // Where the end that is read begins inside a line, that line is not quoted.
    std::string cut = "EXP-00091: " + std::string(64 * 1024, 'x') + "\n. . exporting table T\n";
    // The 64 KiB run of x makes the tail that is read begin inside the EXP-00091 line. That
    // partial line is dropped, leaving only a table line, so the result is None rather than
    // MessagesOnly.
    EXPECT_EQ(VerdictOfLogFile(reading, write("cut.log", cut)).kind, Kind::None);
}

} // namespace
} // namespace tarnwick
