/*
 * Tables how SplitCommandWords cuts a line into the words a program receives. Only spaces and tabs
 * separate words. Double quotes keep blanks inside one word and are dropped wherever they stand,
 * and an unclosed quote runs to the end of the line. Nothing else is special, backslashes and
 * shell characters included.
 */
#include "core/command_words.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitCommandWordsTest : public ::testing::TestWithParam<SplitCase> {};

// The whole vector is compared, so a missing or extra empty word fails just as a wrong text does.
TEST_P(SplitCommandWordsTest, GivesTheWordsTheProgramReceives) {
    EXPECT_EQ(SplitCommandWords(GetParam().line), GetParam().words);
}

// Worked example: a""b gives the single word ab, while "" standing alone or between blanks gives
// an empty word, so a quote pair makes a word even with nothing inside. Rows are named by their
// name field, which must stay letters and digits for gtest.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandWordsTest,
    ::testing::Values(
        SplitCase{"EmptyLine", "", {}},
        SplitCase{"OnlyBlanks", " \t  \t", {}},
        SplitCase{"RunsOfSpacesAndTabs", "EXP80\t\tuserid=system/manager   full=y \t file=a.dmp",
                  {"EXP80", "userid=system/manager", "full=y", "file=a.dmp"}},
        SplitCase{"LeadingAndTrailingBlanks", "  \texp a  \t", {"exp", "a"}},
        SplitCase{"QuotedBlanksStayInOneWord", "exp file=\"/backup/night dump.dmp\" log=x",
                  {"exp", "file=/backup/night dump.dmp", "log=x"}},
        SplitCase{"QuotesInsideAWord", "a\"b c\"d", {"ab cd"}},
        SplitCase{"QuotedTabKept", "\"a\tb\"", {"a\tb"}},
        SplitCase{"EmptyQuotesAlone", "\"\"", {""}},
        SplitCase{"EmptyQuotesBetweenWords", "a \"\" b", {"a", "", "b"}},
        SplitCase{"EmptyQuotesJoinNeighbours", "a\"\"b", {"ab"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "exp \"file=a b  ", {"exp", "file=a b  "}},
        SplitCase{"LoneQuoteAtTheEnd", "exp \"", {"exp", ""}},
        SplitCase{"ShellCharactersAreLiteral", "a $(rm x) ;|& `id` > 'b c' \\\\srv\\d $HOME *",
                  {"a", "$(rm", "x)", ";|&", "`id`", ">", "'b", "c'", "\\\\srv\\d", "$HOME", "*"}},
        SplitCase{"BackslashDoesNotEscapeAQuote", "a\\\"b c\"", {"a\\b c"}},
        SplitCase{"OtherWhitespaceIsNotABlank", "a\nb\rc", {"a\nb\rc"}},
        SplitCase{"JapaneseTextUntouched", "exp \"file=バックアップ 1.dmp\"", {"exp", "file=バックアップ 1.dmp"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarnwick
