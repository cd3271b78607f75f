/*
 * Tests Startup::Form_Load against a table of situations, from a second instance and a failed load
 * to first runs and the "/A" switch. StartupRig builds the fake store, launcher, journal and
 * process behind a real modBackup and ExportRun. RecordingWindow logs which window steps start-up
 * takes and in what order. Every situation also checks the message boxes, the launched command
 * lines and the exit status. After start-up both run flags must be back to 0 and nothing may have
 * been saved.
 */
#include <gtest/gtest.h>

#include "core/startup.h"
#include "core/unattended_window.h"
#include "support/fake_journal.h"
#include "support/fake_launcher.h"
#include "support/fake_process.h"
#include "support/fake_settings_store.h"
#include "support/scripted_message_box.h"

namespace tarnwick {
namespace {

// The notice shown before the options dialog on a first run.
const std::string kNotice = "Oracleﾊﾞｯｸｱｯﾌﾟ環境を設定します。";

// Records what start-up does to the window, in order.
class RecordingWindow : public StartupWindow {
public:
    explicit RecordingWindow(modBackup& backup, ExportRun& run) : backup_(backup), run_(run) {}

    std::string caption() override { return "Tarnwick"; }
    // A successful dialog stands for the user picking "/chosen" as the folder, so a later export
    // writes there. Returning false stands for a dialog that cannot be shown.
    bool showOptionsModal() override {
        steps.push_back("options");
        if (canShowOptions)
            backup_.Settings.FilePath = "/chosen";
        return canShowOptions;
    }
    void optWeek_Click() override { steps.push_back("optWeek"); }
    void setHourText(const std::string& text) override { hour = text; }
    void setMinuteText(const std::string& text) override { minute = text; }
    bool cmdGetFile_Click() override {
        steps.push_back("run");
        // Taken before delegating to the real run, so a test can see what both flags hold while
        // the export runs.
        flagsDuringRun = {backup_.AutoRun, backup_.RunLatch};
        return run_.cmdGetFile_Click();
    }

    bool canShowOptions = true;
    std::vector<std::string> steps;
    // "unset" tells a step that was never called apart from one that set empty text.
    std::string hour = "unset", minute = "unset";
    std::pair<int, int> flagsDuringRun{-1, -1};

private:
    modBackup& backup_;
    ExportRun& run_;
};

struct Situation {
    const char* name = "";
    std::string arguments = {};
    std::map<std::string, std::string> stored = {}; // key -> text
    bool otherInstance = false;
    bool loadFails = false;
    bool display = true;
    // Expected:
    bool windowShown = true;
    std::vector<std::string> boxes = {};
    std::vector<std::string> steps = {};
    std::string hour = {}, minute = {};
    std::vector<std::string> launched = {};
    // No value means start-up never ended the process.
    std::optional<int> exitStatus = {};
};

// The "system" user and the Exp80 names come from the defaults (version "02"), and the folder is
// the stored "/backup".
const std::string kExport =
    "EXP80 GRANTS=Y  FILE=/backup/Exp80_system.dmp LOG=Exp80_system.log";

// The program as start-up meets it, with fakes all round.
struct StartupRig {
    // Only the store is seeded here; the settings are read later, by Form_Load.
    explicit StartupRig(const std::map<std::string, std::string>& stored, std::string arguments) {
        for (const auto& [key, text] : stored)
            store.set(key, text);
        process.arguments = std::move(arguments);
    }
    bool formLoad(StartupWindow& window) { return Startup(backup, box, process).Form_Load(window); }

    FakeSettingsStore store;
    modBackup backup{store};
    ScriptedMessageBox box;
    FakeLauncher launcher;
    FakeJournal journal;
    ExportStarter starter{launcher, journal};
    ExportRun run{backup, box, starter};
    FakeProcess process;
};

class StartupSituations : public testing::TestWithParam<Situation> {};

TEST_P(StartupSituations, RunInOrder) {
    const Situation& s = GetParam();
    StartupRig rig(s.stored, s.arguments);
    // The binding must name every member in declaration order, so adding or reordering a rig
    // member means changing this line.
    auto& [store, backup, box, launcher, journal, starter, run, process] = rig;
    if (s.loadFails)
        store.failReadAt(4);
    process.otherInstance = s.otherInstance;
    RecordingWindow window(backup, run);
    window.canShowOptions = s.display;

    bool shown = rig.formLoad(window);

    EXPECT_EQ(shown, s.windowShown);
    EXPECT_EQ(backup.AppTitle, "Tarnwick");
    EXPECT_EQ(box.texts(), s.boxes);
    for (const MessageBoxRequest& request : box.shown)
        EXPECT_EQ(request.title, "Tarnwick");
    EXPECT_EQ(window.steps, s.steps);
    EXPECT_EQ(window.hour, s.hour);
    EXPECT_EQ(window.minute, s.minute);
    EXPECT_EQ(launcher.commandLines(), s.launched);
    EXPECT_EQ(process.endedWith, s.exitStatus);
    // The process may be ended at most once, even on paths that fail after starting a run.
    EXPECT_LE(process.endCalls, 1);
    EXPECT_EQ(backup.AutoRun, 0);
    EXPECT_EQ(backup.RunLatch, 0);
    EXPECT_TRUE(store.writtenKeys.empty()) << "start-up never saves";
}

const std::map<std::string, std::string> kConfigured = {{"FilePath", "/backup"}};

// FilePath that is empty or only blanks counts as a first run. An empty or blank time shows "00",
// while any other text is kept as stored. Only "/A" after trimming starts the unattended run,
// which ends with 0 or 1 and never shows the window. "/a", "-A" and "/A now" start normally.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupSituations,
    testing::Values(
        Situation{.name = "SecondInstance", .arguments = "/A", .stored = kConfigured, .otherInstance = true,
                  .windowShown = false, .boxes = {"すでに起動されています。"}, .steps = {}, .hour = "unset",
                  .minute = "unset", .launched = {}, .exitStatus = 1},
        Situation{.name = "LoadFails", .stored = kConfigured, .loadFails = true, .windowShown = false,
                  .boxes = {"レジストリ情報の取得に失敗しました。"}, .steps = {}, .hour = "unset",
                  .minute = "unset", .launched = {}, .exitStatus = 1},
        Situation{.name = "EmptyStoreOpensTheOptionsFirst", .windowShown = true, .boxes = {kNotice},
                  .steps = {"options", "optWeek"}, .hour = "00", .minute = "00", .launched = {},
                  .exitStatus = std::nullopt},
        Situation{.name = "FolderOfBlanksIsAFirstRun", .stored = {{"FilePath", "   "}}, .windowShown = true,
                  .boxes = {kNotice}, .steps = {"options", "optWeek"}, .hour = "00", .minute = "00",
                  .launched = {}, .exitStatus = std::nullopt},
        Situation{.name = "StoredHourKeptAsStoredBlankHourGivesZero",
                  .stored = {{"FilePath", "/backup"}, {"GetTimeHH", "7"}, {"GetTimeMM", "   "}},
                  .windowShown = true, .boxes = {}, .steps = {"optWeek"}, .hour = "7", .minute = "00",
                  .launched = {}, .exitStatus = std::nullopt},
        Situation{.name = "UntrimmedTimeKept",
                  .stored = {{"FilePath", "/backup"}, {"GetTimeHH", " 7 "}, {"GetTimeMM", ""}},
                  .windowShown = true, .boxes = {}, .steps = {"optWeek"}, .hour = " 7 ", .minute = "00",
                  .launched = {}, .exitStatus = std::nullopt},
        Situation{.name = "AutomaticRun", .arguments = "/A", .stored = kConfigured, .windowShown = false,
                  .boxes = {}, .steps = {"optWeek", "run"}, .hour = "00", .minute = "00", .launched = {kExport},
                  .exitStatus = 0},
        Situation{.name = "SwitchWithBlanks", .arguments = "  /A ", .stored = kConfigured, .windowShown = false,
                  .boxes = {}, .steps = {"optWeek", "run"}, .hour = "00", .minute = "00", .launched = {kExport},
                  .exitStatus = 0},
        Situation{.name = "LowerCaseIsANormalStart", .arguments = "/a", .stored = kConfigured,
                  .windowShown = true, .boxes = {}, .steps = {"optWeek"}, .hour = "00", .minute = "00",
                  .launched = {}, .exitStatus = std::nullopt},
        Situation{.name = "MinusIsANormalStart", .arguments = "-A", .stored = kConfigured, .windowShown = true,
                  .boxes = {}, .steps = {"optWeek"}, .hour = "00", .minute = "00", .launched = {},
                  .exitStatus = std::nullopt},
        Situation{.name = "AnotherWordIsANormalStart", .arguments = "/A now", .stored = kConfigured,
                  .windowShown = true, .boxes = {}, .steps = {"optWeek"}, .hour = "00", .minute = "00",
                  .launched = {}, .exitStatus = std::nullopt},
        Situation{.name = "AutomaticFirstRunUsesWhatWasEntered", .arguments = "/A", .windowShown = false,
                  .boxes = {kNotice}, .steps = {"options", "optWeek", "run"}, .hour = "00", .minute = "00",
                  .launched = {"EXP80 GRANTS=Y  FILE=/chosen/Exp80_system.dmp "
                               "LOG=Exp80_system.log"},
                  .exitStatus = 0},
        Situation{.name = "AutomaticFirstRunWithoutDisplayEndsUnexported", .arguments = "/A", .display = false,
                  .windowShown = false, .boxes = {kNotice}, .steps = {"options"}, .hour = "unset",
                  .minute = "unset", .launched = {}, .exitStatus = 1},
        Situation{.name = "AutomaticRunThatFailsEndsWithOne", .arguments = "/A",
                  .stored = {{"FilePath", "/backup"}, {"OracleVer", "9"}}, .windowShown = false,
                  .boxes = {"ｴﾗｰ番号  22\r\nｴﾗｰ場所 cmdGetFile_Click\r\nTarnwick でｴﾗｰが発生しました。 \r\n"
                            "Oracle のバージョン \"9\" は 01, 02, 03 のどれでもないため、"
                            "起動するエクスポートプログラムがありません"},
                  .steps = {"optWeek", "run"}, .hour = "00", .minute = "00", .launched = {}, .exitStatus = 1}),
    [](const testing::TestParamInfo<Situation>& info) { return info.param.name; });

// During the unattended export AutoRun and RunLatch are both 1; afterwards RunLatch is back to 0.
TEST(Startup, AutomaticRunHoldsBothFlagsDuringTheExport) {
    StartupRig rig(kConfigured, "/A");
    RecordingWindow window(rig.backup, rig.run);
    rig.formLoad(window);
    EXPECT_EQ(window.flagsDuringRun, std::make_pair(1, 1));
    EXPECT_EQ(rig.backup.RunLatch, 0);
}

// The export starts but the batch file fails at launch two, so the run ends with 1 after exactly
// one message box.
TEST(Startup, FailedBatchFileInTheAutomaticRunEndsWithOne) {
    StartupRig rig({{"FilePath", "/backup"}, {"BatFilePath", "after.sh"}}, "/A");
    rig.launcher.failAt(2, NotFoundError());
    UnattendedWindow window(rig.run, rig.box, "Tarnwick.conf");
    EXPECT_FALSE(rig.formLoad(window));
    EXPECT_EQ(rig.launcher.commandLines(), (std::vector<std::string>{kExport, "after.sh"}));
    EXPECT_EQ(rig.process.endedWith, 1);
    EXPECT_EQ(rig.box.shown.size(), 1u);
}

} // namespace
} // namespace tarnwick
