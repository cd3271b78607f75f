/*
 * Checks the exact bytes of the error report text for three report forms. It also checks that
 * ShowErrorReport puts that text into a single OK box with an exclamation icon, the given title
 * and the error's help file and context.
 */
#include <gtest/gtest.h>

#include "core/error_report.h"
#include "support/scripted_message_box.h"

namespace tarnwick {
namespace {

struct ReportCase {
    const char* name;
    ErrorInfo error;
    ReportForm form;
    std::string expected;
};

class ErrorReportText_ : public testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportText_, IsExactToTheByte) {
    EXPECT_EQ(ErrorReportText(GetParam().error, GetParam().form), GetParam().expected);
}

// Zero and positive numbers follow two blanks, while a negative one follows a single blank, so "
// -1" lines up with "  53". The drive form has no place line and separates its lines with a lone
// CR instead of CRLF. An empty source still leaves the blank before "で", and an empty description
// leaves the text ending at the last separator.
INSTANTIATE_TEST_SUITE_P(
    Forms, ErrorReportText_,
    testing::Values(
        ReportCase{"PositiveWithPlace", {53, "Tarnwick", "No such file or directory", "", 0}, kGetFileReport,
                   "ｴﾗｰ番号  53\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                   "No such file or directory"},
        ReportCase{"ZeroInTimer", {0, "Tarnwick", "x", "", 0}, kTimer1Report,
                   "ｴﾗｰ番号  0\r\nｴﾗｰ場所 Timer1_Timer\r\nTarnwick でｴﾗｰが発生しました。 \r\nx"},
        ReportCase{"NegativeHasOneBlank", {-2147483647 - 1, "S", "D", "", 0}, kGetFileReport,
                   "ｴﾗｰ番号 -2147483648\r\nｴﾗｰ場所 cmdGetFile_Click\r\nS でｴﾗｰが発生しました。 \r\nD"},
        ReportCase{"EmptySourceAndDescription", {5, "", "", "", 0}, kTimer1Report,
                   "ｴﾗｰ番号  5\r\nｴﾗｰ場所 Timer1_Timer\r\n でｴﾗｰが発生しました。 \r\n"},
        ReportCase{"DriveFormHasNoPlaceAndLoneCR", {71, "Tarnwick", "Not ready", "", 0}, kDriveReport,
                   "ｴﾗｰ番号  71\rTarnwick でｴﾗｰが発生しました。 \rNot ready"},
        ReportCase{"DriveFormNegativeEmpty", {-1, "", "", "", 0}, kDriveReport,
                   "ｴﾗｰ番号 -1\r でｴﾗｰが発生しました。 \r"}),
    [](const testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST(ShowErrorReport, OneExclamationOkBoxWithTitleAndHelp) {
    ScriptedMessageBox box;
    ShowErrorReport(box, "Tarnwick", {2, "Tarnwick", "gone", "exp.hlp", 42}, kGetFileReport);
    ASSERT_EQ(box.shown.size(), 1u);
    const MessageBoxRequest& shown = box.shown[0];
    EXPECT_EQ(shown.buttons, Buttons::OK);
    EXPECT_EQ(shown.icon, Icon::Exclamation);
    EXPECT_EQ(shown.title, "Tarnwick");
    EXPECT_EQ(shown.helpFile, "exp.hlp");
    EXPECT_EQ(shown.helpContext, 42);
    // The expected text is built from the same error with its help file and context cleared, so
    // those two go only into the box's own fields and never into the text.
    EXPECT_EQ(shown.text, ErrorReportText({2, "Tarnwick", "gone", "", 0}, kGetFileReport));
}

} // namespace
} // namespace tarnwick
