/*
 * Tests ParseSettingsFile and WriteSettingsFile, which convert between settings text ("[Section]"
 * lines followed by "Key=Value") and entries named "Section/Key". A malformed file is rejected
 * whole with an empty optional, and a name that cannot be written makes the whole write fail.
 * Values that are written are then parsed back and must equal the entries they came from. The
 * visible helper only makes control bytes legible in failure traces.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

using namespace std::string_literals;

// Shows control characters, so a failing case says which byte differs.
std::string visible(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The cast matters because char may be signed, and a byte such as 0xFF would otherwise
        // compare below 0x20 and index hex with a negative number.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            const char* hex = "0123456789ABCDEF";
            out += "\\x";
            // The high nibble, then the low one. For example, "\n" (0x0A) gives 0 and 10, which
            // becomes "\x0A". Bytes of 0x80 and above pass through, so UTF-8 stays readable.
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

TEST(SettingsFileRead, ValuesAreTakenAsTheyStand) {
    struct Case {
        std::string content;
        SettingsFileEntries entries;
    };
    const std::vector<Case> cases = {
        {"", {}},
        // No comment, list, escape or type syntax in a plain value.
        {"[Startup]\nConnect1=pa;ss\nDatabaseName=db, x\nFilePath=C:\\Backup\\\nOracleVer=03 # 8i\n",
         {{"Startup/Connect1", "pa;ss"},
          {"Startup/DatabaseName", "db, x"},
          {"Startup/FilePath", "C:\\Backup\\"},
          {"Startup/OracleVer", "03 # 8i"}}},
        {"[S]\nA=\\0\\n\nB=@Variant(\\0\\0\\0\\t)\nC=say \"hi\"\nD=a=b\n",
         {{"S/A", "\\0\\n"}, {"S/B", "@Variant(\\0\\0\\0\\t)"}, {"S/C", "say \"hi\""}, {"S/D", "a=b"}}},
        {"[S]\nA=ti\0ger\n"s, {{"S/A", "ti\0ger"s}}},
        // Blanks around the name, the key, '=' and at the line's end.
        {"  [ Startup ]  \n \tMy Key \t=  scott  tiger \t\n", {{"Startup/My Key", "scott  tiger"}}},
        {"; comment\n# comment\n\n  \t\n   ; indented\n[S]\nA=1 ; kept\nB=#kept\n",
         {{"S/A", "1 ; kept"}, {"S/B", "#kept"}}},
        // Windows line ends, a byte order mark, no line end at all.
        {"\xEF\xBB\xBF[S]\r\nA=1\r\nB= x \r\n\r\nC=last", {{"S/A", "1"}, {"S/B", "x"}, {"S/C", "last"}}},
        // A last line cut off after its CR; a CR anywhere else stays in the value.
        {"[S]\r\nGetTimeHH=02\r\nGetTimeMM=30\r", {{"S/GetTimeHH", "02"}, {"S/GetTimeMM", "30"}}},
        {"[S]\r", {}},
        {"[S]\nA=x\ry\nB=\r", {{"S/A", "x\ry"}, {"S/B", ""}}},
        {"[S]\nA=\"  both ends \t\"\nB=\"say \\\"hi\\\" C:\\\\x D:\\y\"\nC=\"\"\nD=  \"q\"  \r\n",
         {{"S/A", "  both ends \t"}, {"S/B", "say \"hi\" C:\\x D:\\y"}, {"S/C", ""}, {"S/D", "q"}}},
        {"[S]\nA=\"line 1\r\nline 2\n[T]\"\nB=2\n", {{"S/A", "line 1\r\nline 2\n[T]"}, {"S/B", "2"}}},
        // Keys before any section, a key given twice, a section opened again.
        {"top=1\n[S]\nA=1\n[T]\nB=2\n[S]\nA=3\n[]\nx=4\n", {{"top", "1"}, {"S/A", "3"}, {"T/B", "2"}, {"x", "4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.content));
        std::optional<SettingsFileEntries> entries = ParseSettingsFile(c.content);
        // An empty optional means the parser rejected the file, so comparing its entries would be
        // meaningless.
        ASSERT_TRUE(entries);
        EXPECT_EQ(*entries, c.entries);
    }
}

// An unclosed bracket, text after "]", a line without '=', an empty key, an unterminated quote
// (including one escaped as \"), or text or another quote after the closing quote each reject the
// entire file. Comments are allowed only on lines of their own.
TEST(SettingsFileRead, CorruptFilesAreNotReadAtAll) {
    const std::vector<std::string> cases = {
        "[Startup\nA=1\n",
        "[Startup] ; main\nA=1\n",
        "[\n",
        "[S]\nConnect0\n",
        "[S]\nA=1\nstray text\n",
        "[S]\n = value\n",
        "[S]\nA=\"open\nB=2\n",
        "[S]\nA=\"C:\\\"\n",
        "[S]\nA=\"x\" y\n",
        "[S]\nA=\"x\"\"\n",
        "[S]\nA=\"line 1\nline 2\" tail\nB=2\n",
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(visible(content));
        EXPECT_FALSE(ParseSettingsFile(content));
    }
}

TEST(SettingsFileWrite, QuotesOnlyWhatWouldNotReadBackAndEverythingReadsBack) {
    struct Case {
        std::string value;
        std::string line;
    };
    // Values are quoted only when needed: outer blanks, quotes, backslashes, CR, LF, NUL or DEL.
    // Inside quotes, backslashes and quotes are doubled or escaped, while line ends are written
    // raw. The ideographic space and invalid UTF-8 bytes go unquoted.
    const std::vector<Case> cases = {
        {"", "K="},
        {"plain text", "K=plain text"},
        {"p;a#s,s @Variant(x) [x] a=b 'q'", "K=p;a#s,s @Variant(x) [x] a=b 'q'"},
        {"/srv/ﾊﾞｯｸｱｯﾌﾟ/日本語　フォルダ", "K=/srv/ﾊﾞｯｸｱｯﾌﾟ/日本語　フォルダ"},
        {" lead", "K=\" lead\""},
        {"trail\t", "K=\"trail\t\""},
        {"   ", "K=\"   \""},
        {"say \"hi\"", "K=\"say \\\"hi\\\"\""},
        {"\"", "K=\"\\\"\""},
        {"C:\\Backup\\", "K=\"C:\\\\Backup\\\\\""},
        {"\\\"", "K=\"\\\\\\\"\""},
        {"a\nb", "K=\"a\nb\""},
        {"a\r", "K=\"a\r\""},
        {"\r\n", "K=\"\r\n\""},
        {"ti\0ger"s, "K=\"ti\0ger\""s},
        {"\x7F", "K=\"\x7F\""},
        {"\xFF\xFE not UTF-8", "K=\xFF\xFE not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.value));
        SettingsFileEntries entries{{"S/K", c.value}};
        std::optional<std::string> text = WriteSettingsFile(entries);
        ASSERT_TRUE(text);
        // Both sides go through visible so a mismatch shows which control byte differs.
        EXPECT_EQ(visible(*text), visible("[S]\n" + c.line + "\n"));
        // Whatever was written must parse back to exactly the same entries.
        EXPECT_EQ(ParseSettingsFile(*text), entries);
    }
}

TEST(SettingsFileWrite, KeysOutsideSectionsComeFirstAndSectionsInOrder) {
    SettingsFileEntries entries{{"Startup/FilePath", "/backup"},
                                {"Startup/BatFilePath", ""},
                                {"Other/x", "1"},
                                {"top", "t"}};
    // Keys without a section come first; sections and the keys within them come out in name order
    // whatever the input order. A blank line separates groups, and an empty value is written as
    // "BatFilePath=".
    EXPECT_EQ(WriteSettingsFile(entries), "top=t\n\n[Other]\nx=1\n\n[Startup]\nBatFilePath=\nFilePath=/backup\n");
}

TEST(SettingsFileWrite, NamesReadBackTheSameOrAreRefused) {
    // Names the section syntax cannot carry are written whole outside any section.
    for (std::string name : {"x", "a/b/c", "a //b", "/b", "a//b", "S/ k", "S/", "S/[k", "a/b=c/k", "a=b/k",
                             "\xEF\xBB\xBF" "bom"}) {
        SCOPED_TRACE(visible(name));
        SettingsFileEntries entries{{name, "v"}, {"S/K", "w"}};
        std::optional<std::string> text = WriteSettingsFile(entries);
        ASSERT_TRUE(text);
        EXPECT_EQ(ParseSettingsFile(*text), entries) << visible(*text);
    }
    // Names that cannot come back unchanged make the whole write fail rather than being skipped:
    // empty names, outer blanks, '=', a line break, or a leading '[', ';' or '#'.
    for (std::string name : {"", " x", "x ", "a=b", "S/a=b", "a\nb", "[x", ";x", "#x"}) {
        SCOPED_TRACE(visible(name));
        EXPECT_FALSE(WriteSettingsFile({{name, "v"}}));
    }
}

} // namespace
} // namespace tarnwick
