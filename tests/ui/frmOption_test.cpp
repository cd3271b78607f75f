/*
 * Tests the options dialog by building it over the fixture's backup settings, message box fake and
 * volumes fake, then driving its widgets as a user would. The tests check what the dialog shows
 * when opened, its geometry at 96 DPI, its tab order and focus selection, and what each way of
 * closing does. On close the dialog checks five required fields in a fixed order, and a blank or
 * whitespace-only field counts as empty. Each empty field gets its own message box, the dialog
 * stays open and the folder box takes focus. When no field is empty, the trimmed texts are copied
 * into backup.Settings and the dialog ends Accepted.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/configured_backup.h"
#include "ui/ui_checks.h"
#include "support/fake_volumes.h"
#include "ui/frmOption.h"

namespace tarnwick {
namespace {

// The five messages in the order the dialog checks its fields: user, password, service name,
// version, backup folder. Tests compare box.texts() with this whole list or with a subset kept in
// the same order.
const std::vector<std::string> kAllBlankMessages = {
    "ﾕｰｻﾞｰが未入力です。", "ﾊﾟｽﾜｰﾄﾞが未入力です。", "ﾃﾞｰﾀﾍﾞｰｽ名が未入力です。", "ORACLE Verが未入力です。",
    "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ格納ﾊﾟｽが未入力です。"};

// The backup, box and store members used below come from ConfiguredBackup; each test opens its own
// dialog through open().
class OptionsWindow : public testing::Test, protected ConfiguredBackup {
protected:
    OptionsWindow() {
        // Padded on both sides so the opening test can show that stored text reaches the box
        // untrimmed.
        backup.Settings.BatFilePath = " after.sh ";
    }

    // Replaces any earlier dialog and waits until the new one is the active window, because the
    // focus and key-click checks need it to receive input.
    frmOption& open() {
        dialog = std::make_unique<frmOption>(DialogServices{backup, box, volumes});
        dialog->show();
        dialog->activateWindow();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    // index -1 is used for single controls; callers pass 0 and 1 for the user and password boxes
    // that share the name txtDBConnect.
    template <typename W = QWidget>
    W* find(const char* name, int index = -1) {
        return FindControl<W>(dialog.get(), name, index);
    }
    QLineEdit* box_(const char* name, int index = -1) { return find<QLineEdit>(name, index); }
    QComboBox* version() { return find<QComboBox>("cmbVersion"); }

    // The version goes through setEditText, so the text need not match any list entry.
    void fill(const QString& user, const QString& password, const QString& service, const QString& ver,
              const QString& folder) {
        box_("txtDBConnect", 0)->setText(user);
        box_("txtDBConnect", 1)->setText(password);
        box_("txtDBName")->setText(service);
        version()->setEditText(ver);
        box_("txtBKPath")->setText(folder);
    }

    // Handed to the dialog inside DialogServices together with backup and box.
    FakeVolumes volumes;
    std::unique_ptr<frmOption> dialog;
};

// The version list holds three entries with the newest first, and it is editable, so free text can
// stand in it.
TEST_F(OptionsWindow, OpensFilledFromSettingsUntrimmed) {
    open();
    EXPECT_EQ(box_("txtDBConnect", 0)->text(), QStringLiteral("system"));
    EXPECT_EQ(box_("txtDBConnect", 1)->text(), QStringLiteral("bristle"));
    EXPECT_EQ(box_("txtDBConnect", 1)->echoMode(), QLineEdit::Normal) << "the password shows as typed";
    EXPECT_EQ(box_("txtDBName")->text(), QStringLiteral("ExampleDb"));
    EXPECT_EQ(box_("txtBKPath")->text(), QStringLiteral("/backup"));
    EXPECT_EQ(box_("txtBatPath")->text(), QStringLiteral(" after.sh "));
    EXPECT_EQ(version()->currentText(), QStringLiteral("02. ORACLE8 for Windows"));
    ASSERT_EQ(version()->count(), 3);
    EXPECT_EQ(version()->itemText(0), QStringLiteral("03. ORACLE8i for Windows"));
    EXPECT_EQ(version()->itemText(1), QStringLiteral("02. ORACLE8 for Windows"));
    EXPECT_EQ(version()->itemText(2), QStringLiteral("01. ORACLE7.3 for Windows"));
    EXPECT_TRUE(version()->isEditable());
}

// Rects are in pixels relative to the dialog. Children of a frame are written as the frame origin
// plus an offset, e.g. the user box is at (8+112, 8+24) = (120, 32). The password box is written
// absolute at (120, 64) because it is a child of the dialog itself.
TEST_F(OptionsWindow, LayoutCaptionsAndLimitsAt96Dpi) {
    open();
    ASSERT_EQ(dialog->logicalDpiX(), 96);
    struct Case {
        const char* name;
        int index;
        const char* caption;
        QRect pixels; // relative to the window's client area
    };
    const Case cases[] = {
        {"fraDBInfo", -1, "Oracle 接続情報", {8, 8, 637, 161}},
        {"lblDBInfo", 0, "ﾕｰｻﾞｰ：", {8 + 20, 8 + 32, 85, 17}},
        {"txtDBConnect", 0, nullptr, {8 + 112, 8 + 24, 385, 25}},
        {"lblDBInfo", 1, "ﾊﾟｽﾜｰﾄﾞ：", {8 + 12, 8 + 64, 93, 17}},
        {"txtDBConnect", 1, nullptr, {120, 64, 385, 25}},
        {"lblDBName", -1, "ｻｰﾋﾞｽ名：", {8 + 12, 8 + 92, 93, 15}},
        {"txtDBName", -1, nullptr, {8 + 112, 8 + 88, 385, 25}},
        {"lblRei", 2, "", {8 + 508, 8 + 92, 99, 17}},
        {"lblDBVer", -1, "Oracle Ver：", {8 + 16, 8 + 124, 89, 17}},
        {"cmbVersion", -1, nullptr, {8 + 112, 8 + 120, 385, 24}},
        {"Picture1", -1, nullptr, {8 + 510, 8 + 40, 117, 95}},
        {"frmBKPath", -1, "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙﾊﾟｽ", {8, 176, 637, 65}},
        {"lblBKPath", -1, "格納ﾊﾟｽ：", {8 + 8, 176 + 28, 97, 17}},
        {"txtBKPath", -1, nullptr, {8 + 112, 176 + 20, 437, 29}},
        {"cmdSansyo", -1, "参照...", {8 + 560, 176 + 20, 53, 29}},
        {"fraBatInfo", -1, "実行したいﾊﾞｯﾁﾌｧｲﾙ", {8, 248, 637, 65}},
        {"lblBatPath", -1, "ﾊﾞｯﾁﾌｧｲﾙﾊﾟｽ：", {8 + 16, 248 + 28, 113, 17}},
        {"txtBatPath", -1, nullptr, {8 + 136, 248 + 24, 491, 25}},
        {"cmdClose", -1, "閉じる(&X)", {548, 322, 97, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        QWidget* widget = find(c.name, c.index);
        ASSERT_NE(widget, nullptr);
        // mapTo the dialog puts frame children and dialog children in one coordinate system.
        EXPECT_EQ(QRect(widget->mapTo(dialog.get(), QPoint(0, 0)), widget->size()), c.pixels);
        // Controls listed with a nullptr caption skip the text check. Labels whose text ends in
        // the full-width colon must also be right-aligned.
        if (auto* label = qobject_cast<QLabel*>(widget); label && c.caption) {
            EXPECT_EQ(label->text(), QString::fromUtf8(c.caption));
            if (label->text().endsWith(QStringLiteral("："))) {
                EXPECT_TRUE(label->alignment() & Qt::AlignRight);
            }
        }
        if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(frame->title(), QString::fromUtf8(c.caption));
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
            // No button may be default or auto-default, so Return in a box never clicks Close.
            EXPECT_FALSE(button->autoDefault() || button->isDefault());
        }
        EXPECT_EQ(widget->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    }
    EXPECT_EQ(dialog->size(), QSize(652, 359));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ｵﾌﾟｼｮﾝ"));
    EXPECT_EQ(find("txtDBConnect", 1)->parentWidget(), dialog.get()) << "the password box lies over the frame";
    for (int index : {0, 1})
        EXPECT_EQ(box_("txtDBConnect", index)->maxLength(), 40);
    EXPECT_EQ(box_("txtDBName")->maxLength(), 40);
    EXPECT_GT(box_("txtBKPath")->maxLength(), 40);
    EXPECT_GT(box_("txtBatPath")->maxLength(), 40);
}

TEST_F(OptionsWindow, TabOrder) {
    open();
    std::vector<QWidget*> order = {box_("txtDBConnect", 0), box_("txtDBConnect", 1), box_("txtDBName"),
                                   version(),                find("cmdSansyo"),       box_("txtBatPath"),
                                   find("cmdClose")};
    // Puts the folder box between the version list and the browse button, giving the order user,
    // password, service, version, folder, browse, batch file, close.
    order.insert(order.begin() + 4, box_("txtBKPath"));
    order.front()->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Each Tab is sent to whichever widget holds focus now, so one wrong step shifts every
        // later comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The editable combo box focuses its line edit.
        while (focused && focused != order[i] && focused->parentWidget() == order[i])
            focused = focused->parentWidget();
        EXPECT_EQ(focused, order[i]) << "step " << i;
    }
}

// Only the four boxes named in the list select their whole text on focus; the batch file box must
// not.
TEST_F(OptionsWindow, FocusSelectsTheWholeTextOfTheNamedBoxes) {
    open();
    for (auto [name, index, selects] : std::vector<std::tuple<const char*, int, bool>>{
             {"txtDBConnect", 0, true}, {"txtDBConnect", 1, true}, {"txtDBName", -1, true},
             {"txtBKPath", -1, true}, {"txtBatPath", -1, false}}) {
        SCOPED_TRACE(name);
        QLineEdit* edit = box_(name, index);
        edit->setText(QStringLiteral("abc"));
        edit->setCursorPosition(1);
        // Moving focus to Close first makes the following setFocus a real focus-in rather than a
        // no-op.
        find("cmdClose")->setFocus(Qt::TabFocusReason);
        // Clearing the selection after focus leaves means any selection seen afterwards comes only
        // from the new focus-in.
        edit->deselect();
        edit->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(edit->selectedText() == QStringLiteral("abc"), selects);
    }
}

TEST_F(OptionsWindow, AllFiveBlankGiveFiveBoxesAndFocusTheFolder) {
    open();
    // Every field is empty or whitespace only, so all five fail.
    fill("", "  ", "", " ", "   ");
    dialog->close();
    EXPECT_EQ(box.texts(), kAllBlankMessages);
    for (const MessageBoxRequest& shown : box.shown) {
        EXPECT_EQ(shown.icon, Icon::Exclamation);
        EXPECT_EQ(shown.buttons, Buttons::OK);
        EXPECT_EQ(shown.title, "Tarnwick");
    }
    EXPECT_TRUE(dialog->isVisible());
    // The folder box gets focus even though the user box failed first.
    EXPECT_EQ(QApplication::focusWidget(), box_("txtBKPath"));
    EXPECT_EQ(backup.Settings.Connect[0], "system") << "nothing copied";
    EXPECT_EQ(box_("txtDBConnect", 1)->text(), QStringLiteral("  ")) << "the boxes keep their texts";
}

TEST_F(OptionsWindow, TwoBlankGiveTwoBoxesInOrder) {
    open();
    // Only the user and folder boxes are empty, so only messages 0 and 4 appear, still in field
    // order.
    fill("", "pw", "orcl", "03", "");
    find<QPushButton>("cmdClose")->click();
    EXPECT_EQ(box.texts(), (std::vector<std::string>{kAllBlankMessages[0], kAllBlankMessages[4]}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), box_("txtBKPath"));
}

// Each route closes a freshly opened dialog with padded texts. Every value must arrive trimmed,
// e.g. "  /srv/backup/ " becomes "/srv/backup/". An empty batch file path is accepted because it
// is not one of the five required fields.
TEST_F(OptionsWindow, AcceptedCloseCopiesTheTrimmedTextsByEveryRoute) {
    std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"button", [&] { find<QPushButton>("cmdClose")->click(); }},
        {"close box", [&] { dialog->close(); }},
        {"Alt+X",
         [&] {
             // The access key clicks the button after its pressed look has shown.
             QTest::keyClick(dialog->windowHandle(), Qt::Key_X, Qt::AltModifier);
             // qWaitFor spins the event loop until the dialog hides or the wait times out.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }));
         }},
    };
    for (auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        // Reset because the previous route changed it.
        backup.Settings.FilePath = "/backup";
        open();
        fill("  scott ", " tiger", "orcl  ", " 9i by hand ", "  /srv/backup/ ");
        box_("txtBatPath")->setText("");
        route();
        EXPECT_TRUE(box.shown.empty());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(backup.Settings.Connect[0], "scott");
        EXPECT_EQ(backup.Settings.Connect[1], "tiger");
        EXPECT_EQ(backup.Settings.DatabaseName, "orcl");
        EXPECT_EQ(backup.Settings.OracleVer, "9i by hand");
        EXPECT_EQ(backup.Settings.FilePath, "/srv/backup/");
        EXPECT_EQ(backup.Settings.BatFilePath, "");
        EXPECT_TRUE(store.writtenKeys.empty()) << "the store is written only by the main window";
    }
    // The new dialog reads its texts from backup.Settings, so it shows what the last route copied
    // there.
    open();
    EXPECT_EQ(box_("txtDBConnect", 0)->text(), QStringLiteral("scott")) << "reopening shows the stored values";
    EXPECT_EQ(version()->currentText(), QStringLiteral("9i by hand"));
}

// Prefixes of list entries such as "02" are stored exactly as typed, not completed to an entry.
// Only the exact full text of entry 2 selects that entry.
TEST_F(OptionsWindow, TypedVersionIsStoredAsTyped) {
    struct Case {
        const char* typed;
        int entry; // the list entry the text names, or -1
    };
    const Case cases[] = {
        {"0", -1},
        {"02", -1},
        {"03. ORACLE8i", -1},
        {"01. ORACLE7.3 for Windows", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        QLineEdit* edit = version()->lineEdit();
        edit->setFocus(Qt::TabFocusReason);
        // Selecting all and deleting first makes the typed text replace the stored version instead
        // of adding to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(version()->currentText().toStdString(), c.typed);
        if (c.entry >= 0) {
            EXPECT_EQ(version()->currentIndex(), c.entry);
        }
        dialog->close();
        ASSERT_FALSE(dialog->isVisible());
        EXPECT_EQ(backup.Settings.OracleVer, c.typed);
    }
}

// Opening the drop-down marks the row whose text equals the current text. Free text such as "9i by
// hand" marks no row and leaves the selection empty.
TEST_F(OptionsWindow, VersionListMarksTheEntryTheTextNames) {
    struct Case {
        const char* stored;
        int marked; // row of the drop-down list, or -1 for none
    };
    const Case cases[] = {
        {"03. ORACLE8i for Windows", 0},
        {"02. ORACLE8 for Windows", 1},
        {"01. ORACLE7.3 for Windows", 2},
        {"9i by hand", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        backup.Settings.OracleVer = c.stored;
        open();
        EXPECT_EQ(version()->currentText().toStdString(), c.stored);
        version()->showPopup();
        QAbstractItemView* list = version()->view();
        EXPECT_EQ(list->currentIndex().row(), c.marked);
        EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), c.marked < 0 ? 0 : 1);
        version()->hidePopup();
        EXPECT_EQ(version()->currentText().toStdString(), c.stored) << "looking at the list changes nothing";
    }

    // Typing away from an entry leaves no entry marked.
    backup.Settings.OracleVer = "02. ORACLE8 for Windows";
    open();
    // Removes the last character, so the text no longer equals entry 1.
    QTest::keyClick(version()->lineEdit(), Qt::Key_Backspace);
    version()->showPopup();
    EXPECT_EQ(version()->view()->currentIndex().row(), -1);
    version()->hidePopup();
}

TEST_F(OptionsWindow, EscapeAndEnterDoNothing) {
    open();
    // All fields are empty, so any close attempt would show messages; the empty box list proves
    // neither key tried to close the dialog.
    fill("", "", "", "", "");
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QTest::keyClick(box_("txtDBName"), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(OptionsWindow, ChosenFolderReachesSettingsOnlyOnAcceptedClose) {
    open();
    // Swapped in so the browse button fills the box without showing a real folder picker.
    dialog->browse = [](QLineEdit* folderBox) { folderBox->setText(QStringLiteral("/chosen")); };
    find<QPushButton>("cmdSansyo")->click();
    EXPECT_EQ(box_("txtBKPath")->text(), QStringLiteral("/chosen"));
    // The browse result reaches the box only; backup.Settings keeps its old value until the dialog
    // closes and is accepted.
    EXPECT_EQ(backup.Settings.FilePath, "/backup");
    dialog->close();
    EXPECT_EQ(backup.Settings.FilePath, "/chosen");
}

} // namespace
} // namespace tarnwick
