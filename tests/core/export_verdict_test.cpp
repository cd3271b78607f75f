#include "core/export_verdict.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

#include <string>

namespace tarnwick {
namespace {

using Kind = ExportVerdict::Kind;

const std::string kHead =
    "\nExport: Release 8.0.5.0.0 - Production on Sat Dec 12 02:30:01 2026\n\n"
    "Connected to: Oracle8 Enterprise Edition Release 8.0.5.0.0 - Production\n"
    "Export done in JA16EUC character set and JA16EUC NCHAR character set\n"
    "About to export SCOTT's objects ...\n"
    ". exporting tables via Conventional Path ...\n"
    ". . exporting table                           DEPT          4 rows exported\n";

struct Case {
    const char* name;
    std::string log;
    Kind kind;
    std::string line;
};

class VerdictTest : public testing::TestWithParam<Case> {};

TEST_P(VerdictTest, ReadsTheUtilitysLastWord) {
    const Case& c = GetParam();
    ExportVerdict verdict = VerdictOfLogText(c.log);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.line, c.line);
}

const Case kCases[] = {
    {"success", kHead + ". exporting synonyms\nExport terminated successfully without warnings.\n", Kind::Success,
     "Export terminated successfully without warnings."},
    {"warnings", kHead + "EXP-00091: Exporting questionable statistics.\nExport terminated successfully with warnings.\n",
     Kind::Warnings, "Export terminated successfully with warnings."},
    {"unsuccessful", "\nEXP-00056: ORACLE error 1017 encountered\nORA-01017: invalid username/password; logon denied\n"
                     "EXP-00000: Export terminated unsuccessfully\n",
     Kind::Unsuccessful, "Export terminated unsuccessfully"},
    {"unsuccessful on a line of its own", kHead + "EXP-00002: error in writing to export file\nExport terminated unsuccessfully\n",
     Kind::Unsuccessful, "Export terminated unsuccessfully"},
    {"written on the utility's home platform", kHead + "Export terminated successfully without warnings.\r\n",
     Kind::Success, "Export terminated successfully without warnings."},
    {"no line break at the end", kHead + "Export terminated unsuccessfully", Kind::Unsuccessful,
     "Export terminated unsuccessfully"},
    {"the last verdict counts", "Export terminated unsuccessfully\n" + kHead + "Export terminated successfully with warnings.\n",
     Kind::Warnings, "Export terminated successfully with warnings."},
    {"still being written", kHead, Kind::None, ""},
    {"empty", "", Kind::None, ""},
};

INSTANTIATE_TEST_SUITE_P(Logs, VerdictTest, testing::ValuesIn(kCases), CaseName());

} // namespace
} // namespace tarnwick
