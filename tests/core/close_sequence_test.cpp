/*
 * Tests the closing questions. RunCloseSequence asks the first question, then the second, and only
 * two Yes answers store the settings and end the process; its result is true while the window
 * stays. A failing store write is reported in a third box, and the process still ends.
 */
#include <gtest/gtest.h>

#include "core/close_sequence.h"
#include "support/fake_process.h"
#include "support/configured_backup.h"

namespace tarnwick {
namespace {

const std::string kFirst = "ﾊﾞｯｸｱｯﾌﾟを終了します。\r\nよろしいですか？";
const std::string kSecond = "本当にいいですね？";

class CloseSequence : public testing::Test, protected ConfiguredBackup {
protected:
    // The default hour and minute carry blanks that the stored values must lose: " 7 " is stored
    // as 7 and "05  " as 05.
    bool close(const std::string& hour = " 7 ", const std::string& minute = "05  ") {
        return RunCloseSequence(backup, box, process, hour, minute);
    }

    FakeProcess process;
};

TEST_F(CloseSequence, NoAtTheFirstQuestionKeepsTheWindowAndStoresNothing) {
    box.answer(Answer::No);
    EXPECT_TRUE(close());
    EXPECT_EQ(box.texts(), std::vector<std::string>{kFirst});
    EXPECT_EQ(box.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(box.shown[0].icon, Icon::Question);
    EXPECT_EQ(box.shown[0].title, "Tarnwick");
    EXPECT_TRUE(store.writtenKeys.empty());
    EXPECT_FALSE(process.endedWith);
    // A No leaves the hour as the configured backup had it.
    EXPECT_EQ(backup.Settings.GetTimeHH, "00");
}

TEST_F(CloseSequence, YesThenNoKeepsTheWindowAndAsksBothAgainNextTime) {
    box.answer(Answer::Yes);
    box.answer(Answer::No);
    EXPECT_TRUE(close());
    EXPECT_EQ(box.texts(), (std::vector<std::string>{kFirst, kSecond}));
    EXPECT_EQ(box.shown[1].icon, Icon::Question);
    EXPECT_TRUE(store.writtenKeys.empty());
    EXPECT_FALSE(process.endedWith);

    // Nothing is remembered between closings: after a refusal, both questions come again.
    box.shown.clear();
    box.answer(Answer::Yes);
    box.answer(Answer::No);
    EXPECT_TRUE(close());
    EXPECT_EQ(box.texts(), (std::vector<std::string>{kFirst, kSecond}));
}

TEST_F(CloseSequence, YesYesStoresTheTrimmedTimeWithEverythingElseAndEnds) {
    backup.Settings.Connect = {"scott", "tiger"};
    box.answer(Answer::Yes);
    box.answer(Answer::Yes);
    // false means the window is not kept; the time is stored along with the settings already held,
    // eight keys in all.
    EXPECT_FALSE(close(" 7 ", "05  "));
    EXPECT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(*store.get("GetTimeHH"), "7");
    EXPECT_EQ(*store.get("GetTimeMM"), "05");
    EXPECT_EQ(*store.get("Connect0"), "scott");
    EXPECT_EQ(*store.get("FilePath"), "/backup");
    EXPECT_EQ(store.writtenKeys.size(), 8u);
    EXPECT_EQ(process.endedWith, 0);
}

TEST_F(CloseSequence, SaveFailureIsReportedAndTheProgramStillEnds) {
    // No answers are queued here, yet the store is written to and fails, a third box reports it,
    // and the end status is 1 rather than the 0 of a good save.
    store.failWriteAt(2);
    EXPECT_FALSE(close());
    ASSERT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(box.shown[2].text, "レジストリ情報の格納に失敗しました。");
    EXPECT_EQ(box.shown[2].icon, Icon::Exclamation);
    EXPECT_EQ(box.shown[2].buttons, Buttons::OK);
    EXPECT_EQ(box.shown[2].title, "Tarnwick");
    EXPECT_EQ(process.endedWith, 1);
}

} // namespace
} // namespace tarnwick
