/*
 * Tests the folder-picking dialog frmPath, which is given DialogServices and a line edit to fill.
 * The dialog shows a tree of the open folder's ancestors and its subfolders, plus a non-editable
 * list of every mount as a drive. A double-click or Enter opens an entry. OK writes the open
 * folder into the line edit, while Cancel or the close box leave it as it was. An unreadable
 * folder or drive is reported through the message box and moves nothing. The folder last opened on
 * each drive outlives the dialog, so the fixture clears that memory first; the helpers send
 * synthetic mouse and key events as a user would produce them.
 */
#include "ui/frmPath.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <string>
#include <vector>

#include "support/fake_settings_store.h"
#include "support/fake_volumes.h"
#include "support/scripted_message_box.h"
#include "ui/layout.h"
#include "ui/ui_checks.h"

namespace tarnwick {
namespace {

// The report expected for an unreadable folder or drive: three lines separated by carriage
// returns, the last being the "No medium found" text.
const std::string kNoMediumReport = "ｴﾗｰ番号  123\rTarnwick でｴﾗｰが発生しました。 \rNo medium found";

template <typename W>
W* control(QWidget& window, const char* name) {
    // Returns nullptr when no child has the name; callers that dereference the result ASSERT on it
    // first.
    W* widget = window.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at) {
    // Release events carry no held buttons; press and double-click events hold the left button.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so its effects are visible on the next line.
    QApplication::sendEvent(target, &event);
}

void pressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The folder list as a user reads it: each visible entry indented two blanks a level.
std::vector<std::string> entries(QTreeWidget* list) {
    std::vector<std::string> out;
    // The iterator visits every item in pre-order, collapsed or not. An item is kept only when all
    // its ancestors are expanded, and it is indented two blanks for each ancestor. E.g. "docs"
    // under "/", "home" and the working folder has depth 3, so it gets six blanks.
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        int depth = 0;
        bool shown = true;
        for (QTreeWidgetItem* above = (*it)->parent(); above; above = above->parent()) {
            ++depth;
            shown = shown && above->isExpanded();
        }
        if (shown)
            out.push_back(std::string(2 * depth, ' ') + (*it)->text(0).toStdString());
    }
    return out;
}

QTreeWidgetItem* entry(QTreeWidget* list, const char* text) {
    // Matches the whole text at any depth. Exactly one hit is required, so the tree's names must
    // be unique; with no hit the function returns nullptr.
    QList<QTreeWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << text;
    return found.value(0);
}

void singleClick(QTreeWidget* list, QTreeWidgetItem* item) {
    // Clicks the centre of the item's row in viewport coordinates, so the item must be visible.
    QPoint at = list->visualItemRect(item).center();
    sendMouse(list->viewport(), QEvent::MouseButtonPress, at);
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
}

void doubleClick(QTreeWidget* list, QTreeWidgetItem* item) {
    QPoint at = list->visualItemRect(item).center();
    sendMouse(list->viewport(), QEvent::MouseButtonPress, at);
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
    // Press, release, double-click, release: the same sequence Qt delivers for a real double
    // click.
    sendMouse(list->viewport(), QEvent::MouseButtonDblClick, at);
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
}

// Picks the drive from the open drop-down, as a user does.
void chooseDrive(QComboBox* drives, const char* drive) {
    int index = drives->findText(QString::fromUtf8(drive));
    // Returns early from this void helper when the drive is not listed.
    ASSERT_GE(index, 0) << drive;
    drives->showPopup();
    QAbstractItemView* view = drives->view();
    view->setCurrentIndex(view->model()->index(index, 0));
    // Return in the open popup commits the highlighted row the way a user's choice does, so
    // choosing the same drive twice counts as two choices.
    pressKey(view, Qt::Key_Return);
    ASSERT_FALSE(view->isVisible());
}

// The mounts include an unreadable cdrom and /proc. "/media/usbstick" is a folder on "/" whose
// name merely starts like the mount "/media/usb". "My Work " ends with a blank so the tests can
// show names pass through unchanged. folderBox starts at "/old/place", so any write to it shows.
class frmPathDialog : public testing::Test {
protected:
    frmPathDialog() {
        // Clears the per-drive memory of opened folders, which would otherwise carry over from the
        // previous test.
        frmPath::forgetOpenedFolders();
        backup.AppTitle = "Tarnwick 1.00";
        volumes.mounts = {"/", "/proc", "/media/cdrom", "/media/usb"};
        volumes.addFolder("/home/ami/docs");
        volumes.addFolder("/home/ami/backups");
        volumes.addFolder("/home/ami/My Work ");
        volumes.addFolder("/media/cdrom");
        volumes.makeUnreadable("/media/cdrom");
        volumes.addFolder("/media/usb/dumps/2026");
        volumes.addFolder("/media/usbstick");
        volumes.current = "/home/ami";
        folderBox.setText("/old/place");
    }

    std::string drive(frmPath& dialog) { return control<QComboBox>(dialog, "Drive1")->currentText().toStdString(); }

    FakeSettingsStore store;
    modBackup backup{store};
    ScriptedMessageBox box;
    FakeVolumes volumes;
    // Declared after backup, box and volumes because it refers to them, and members are
    // initialized in declaration order.
    DialogServices services{backup, box, volumes};
    QLineEdit folderBox;
};

TEST_F(frmPathDialog, LayoutCaptionsAndFocusOrder) {
    frmPath dialog(services, &folderBox);
    dialog.show();
    // Expected geometry is written in twips and turned into pixels for the dialog's resolution by
    // TwipsAt.
    auto px = [&](int twips) { return TwipsAt(twips, dialog); };
    ExpectFixedDialog(dialog, "ﾊﾟｽ参照", 7380, 4230);

    struct Case {
        const char* name;
        const char* text;
        int left, top, width, height;
    };
    const Case cases[] = {
        {"lblPath", "パス：", 180, 120, 735, 315},
        {"Dir1", nullptr, 180, 420, 7035, 2250},
        {"lblDrive", "ﾄﾞﾗｲﾌﾞ：", 180, 2760, 1095, 255},
        {"Drive1", nullptr, 180, 3060, 7095, 360},
        {"cmdAction", "ＯＫ(&O)", 4620, 3540, 1275, 555},
        {"cmdCancel", "ｷｬﾝｾﾙ(&C)", 6000, 3540, 1275, 555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = control<QWidget>(dialog, c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(px(c.left), px(c.top), px(c.width), px(c.height)));
        EXPECT_EQ(widget->font().family(), WindowFont().family());
        EXPECT_EQ(widget->font().pointSize(), 12);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text().toStdString(), c.text);
            EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text().toStdString(), c.text);
            EXPECT_FALSE(button->autoDefault());
            EXPECT_FALSE(button->isDefault());
        }
    }
    EXPECT_EQ(control<QLabel>(dialog, "lblPath")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(control<QLabel>(dialog, "lblDrive")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_FALSE(control<QComboBox>(dialog, "Drive1")->isEditable());

    // The same walk Tab takes through the window.
    QWidget* first = control<QWidget>(dialog, "Dir1");
    // The folder tree has focus as soon as the dialog is shown.
    EXPECT_EQ(dialog.focusWidget(), first);
    std::vector<std::string> order;
    QWidget* widget = first;
    // Follows nextInFocusChain once round, from the tree back to it. Only visible, enabled widgets
    // that accept Tab focus are kept, which is the set Tab visits.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
            widget != &dialog)
            order.push_back(widget->objectName().toStdString());
        widget = widget->nextInFocusChain();
    } while (widget != first);
    EXPECT_EQ(order, (std::vector<std::string>{"Dir1", "Drive1", "cmdAction", "cmdCancel"}));
}

// The drive is the mount that contains the folder by whole path components, and the deeper mount
// wins when several do; e.g. "/media/usb/dumps" is on "/media/usb". The doubled and trailing
// slashes in the last case are dropped.
TEST_F(frmPathDialog, OpensAtTheWorkingFolderOnItsDrive) {
    struct Case {
        const char* workingFolder;
        const char* shownFolder;
        const char* drive;
    };
    const Case cases[] = {
        {"/home/ami", "/home/ami", "/"},
        {"/", "/", "/"},
        {"/media/usb/dumps", "/media/usb/dumps", "/media/usb"},
        {"/media/usb", "/media/usb", "/media/usb"},
        // A name that merely starts like a mount point is not on it.
        {"/media/usbstick", "/media/usbstick", "/"},
        {"//home//ami/", "/home/ami", "/"},
    };
    // Set to a mount so the cases show the dialog opens at the working folder rather than at the
    // box's text.
    folderBox.setText("/media/usb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workingFolder);
        volumes.current = c.workingFolder;
        frmPath dialog(services, &folderBox);
        dialog.show();
        EXPECT_EQ(dialog.currentFolder().toStdString(), c.shownFolder);
        EXPECT_EQ(drive(dialog), c.drive);
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(frmPathDialog, FolderListShowsAncestorsThenSubfoldersAndDrivesAllMounts) {
    // The unreadable drive first: filling the list must not count as choosing it.
    volumes.mounts = {"/media/cdrom", "/", "/proc", "/media/usb"};
    frmPath dialog(services, &folderBox);
    dialog.show();
    // Lets any queued work run, so a report it posts would be counted before box.shown is checked.
    QApplication::processEvents();
    EXPECT_EQ(entries(control<QTreeWidget>(dialog, "Dir1")),
              (std::vector<std::string>{"/", "  home", "    ami", "      My Work ", "      backups", "      docs"}));
    QComboBox* drives = control<QComboBox>(dialog, "Drive1");
    std::vector<std::string> items;
    for (int i = 0; i < drives->count(); ++i)
        items.push_back(drives->itemText(i).toStdString());
    // The drive list keeps the mounts' order, /proc included.
    EXPECT_EQ(items, (std::vector<std::string>{"/media/cdrom", "/", "/proc", "/media/usb"}));
    EXPECT_EQ(drives->currentText().toStdString(), "/");
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(frmPathDialog, FolderListDrawsNoExpandArrows) {
    // Opening is a double-click or Enter; an arrow in front of an entry would
    // promise a way of opening it that does nothing.
    frmPath dialog(services, &folderBox);
    dialog.show();
    QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");
    list->clearSelection(); // so the open folder's highlight cannot hide a drawing either
    // Any pixel that differs from the base colour left of an entry's indented start counts as a
    // drawn arrow or branch line.
    QImage picture = list->viewport()->grab().toImage();
    const QRgb background = list->palette().color(QPalette::Base).rgb();
    for (const char* name : {"home", "ami", "docs"}) {
        SCOPED_TRACE(name);
        QRect row = list->visualItemRect(entry(list, name));
        ASSERT_GT(row.left(), 0) << "indented below its parent";
        int drawn = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = 0; x < row.left(); ++x)
                drawn += picture.pixel(x, y) != background;
        EXPECT_EQ(drawn, 0) << "pixels drawn in front of the entry";
    }
}

// OK hands back the open folder character for character, including the root and a trailing blank.
TEST_F(frmPathDialog, OkHandsBackTheOpenFolderExactly) {
    struct Case {
        const char* workingFolder;
        const char* handedBack;
    };
    const Case cases[] = {
        {"/home/ami", "/home/ami"},
        {"/", "/"},
        {"/home/ami/My Work ", "/home/ami/My Work "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workingFolder);
        folderBox.setText("/old/place");
        volumes.current = c.workingFolder;
        frmPath dialog(services, &folderBox);
        dialog.show();
        control<QPushButton>(dialog, "cmdAction")->click();
        EXPECT_EQ(folderBox.text().toStdString(), c.handedBack);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(frmPathDialog, CancelAndCloseBoxLeaveTheFolderBoxAlone) {
    const std::vector<std::pair<const char*, void (*)(frmPath&)>> ways = {
        {"Cancel", [](frmPath& dialog) { control<QPushButton>(dialog, "cmdCancel")->click(); }},
        {"close box", [](frmPath& dialog) { dialog.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        frmPath dialog(services, &folderBox);
        dialog.show();
        QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");
        // Opens a folder first, so leaving without OK visibly discards a real change.
        doubleClick(list, entry(list, "docs"));
        ASSERT_EQ(dialog.currentFolder().toStdString(), "/home/ami/docs");
        leave(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(folderBox.text().toStdString(), "/old/place");
    }
}

TEST_F(frmPathDialog, HighlightedEntryIsNotOpened) {
    frmPath dialog(services, &folderBox);
    dialog.show();
    QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");
    // A single click only makes the entry current and selected; OK still hands back the working
    // folder.
    singleClick(list, entry(list, "docs"));
    ASSERT_EQ(list->currentItem()->text(0).toStdString(), "docs");
    ASSERT_TRUE(list->currentItem()->isSelected());
    control<QPushButton>(dialog, "cmdAction")->click();
    EXPECT_EQ(folderBox.text().toStdString(), "/home/ami");
}

TEST_F(frmPathDialog, DoubleClickOrEnterOpensTheEntry) {
    const std::vector<std::pair<const char*, void (*)(QTreeWidget*, QTreeWidgetItem*)>> ways = {
        {"double-click", doubleClick},
        {"Enter", [](QTreeWidget* list, QTreeWidgetItem* item) {
             // The click makes the entry current so that Return acts on it.
             singleClick(list, item);
             pressKey(list, Qt::Key_Return);
         }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        folderBox.setText("/old/place");
        frmPath dialog(services, &folderBox);
        dialog.show();
        QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");

        open(list, entry(list, "docs"));
        EXPECT_EQ(dialog.currentFolder().toStdString(), "/home/ami/docs");
        // After opening docs the list shows only its ancestors and its own subfolders, of which it
        // has none; its siblings are gone.
        EXPECT_EQ(entries(list), (std::vector<std::string>{"/", "  home", "    ami", "      docs"}));

        // Up the tree again: an ancestor opens with its own subfolders.
        open(list, entry(list, "home"));
        EXPECT_EQ(dialog.currentFolder().toStdString(), "/home");
        EXPECT_EQ(entries(list), (std::vector<std::string>{"/", "  home", "    ami"}));

        open(list, entry(list, "ami"));
        // An entry can be opened even though its name ends with a blank.
        open(list, entry(list, "My Work "));
        EXPECT_TRUE(dialog.isVisible());
        control<QPushButton>(dialog, "cmdAction")->click();
        EXPECT_EQ(folderBox.text().toStdString(), "/home/ami/My Work ");
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(frmPathDialog, UnreadableFolderIsReportedAndTheListStays) {
    volumes.makeUnreadable("/home/ami/docs");
    frmPath dialog(services, &folderBox);
    dialog.show();
    QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");
    std::vector<std::string> before = entries(list);
    // Only docs is unreadable, so one report appears and the folder and list stay as they were.
    doubleClick(list, entry(list, "docs"));
    EXPECT_EQ(box.texts(), std::vector<std::string>{kNoMediumReport});
    EXPECT_EQ(dialog.currentFolder().toStdString(), "/home/ami");
    EXPECT_EQ(entries(list), before);
}

TEST_F(frmPathDialog, UnreadableDriveIsReportedOncePerChoiceAndNothingMoves) {
    frmPath dialog(services, &folderBox);
    dialog.show();
    QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");
    std::vector<std::string> before = entries(list);

    // Choosing the unreadable drive leaves the drive list showing it while the open folder and the
    // tree stay put.
    chooseDrive(control<QComboBox>(dialog, "Drive1"), "/media/cdrom");
    ASSERT_EQ(box.shown.size(), 1u);
    const MessageBoxRequest& report = box.shown[0];
    EXPECT_EQ(report.text, kNoMediumReport);
    // The title comes from backup.AppTitle set in the fixture.
    EXPECT_EQ(report.title, "Tarnwick 1.00");
    EXPECT_EQ(report.icon, Icon::Exclamation);
    EXPECT_EQ(report.buttons, Buttons::OK);
    EXPECT_EQ(drive(dialog), "/media/cdrom");
    EXPECT_EQ(dialog.currentFolder().toStdString(), "/home/ami");
    EXPECT_EQ(entries(list), before);

    // The same drive chosen again is reported again.
    chooseDrive(control<QComboBox>(dialog, "Drive1"), "/media/cdrom");
    EXPECT_EQ(box.texts(), (std::vector<std::string>{kNoMediumReport, kNoMediumReport}));

    // OK still hands back the folder that was open before the failed choice.
    control<QPushButton>(dialog, "cmdAction")->click();
    EXPECT_EQ(folderBox.text().toStdString(), "/home/ami");
}

TEST_F(frmPathDialog, DriveReturnsToTheFolderLastOpenedOnItEvenAfterReopening) {
    {
        frmPath dialog(services, &folderBox);
        dialog.show();
        QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");
        QComboBox* drives = control<QComboBox>(dialog, "Drive1");

        // Never opened on this drive yet: its root.
        chooseDrive(drives, "/media/usb");
        EXPECT_EQ(dialog.currentFolder().toStdString(), "/media/usb");
        doubleClick(list, entry(list, "dumps"));

        chooseDrive(drives, "/");
        // The working folder counts as opened on "/" when the dialog started, so "/" returns to
        // it.
        EXPECT_EQ(dialog.currentFolder().toStdString(), "/home/ami");
        doubleClick(list, entry(list, "docs"));

        // The failed choice of the cdrom leaves the drive memory unchanged, and "/media/usb" still
        // returns to dumps.
        chooseDrive(drives, "/media/cdrom");
        chooseDrive(drives, "/media/usb");
        EXPECT_EQ(dialog.currentFolder().toStdString(), "/media/usb/dumps");
        EXPECT_EQ(drive(dialog), "/media/usb");
        dialog.close();
    }
    frmPath dialog(services, &folderBox);
    dialog.show();
    // A new dialog opens at the working folder, not at docs, even though docs was the last folder
    // opened on "/".
    EXPECT_EQ(dialog.currentFolder().toStdString(), "/home/ami");
    chooseDrive(control<QComboBox>(dialog, "Drive1"), "/media/usb");
    EXPECT_EQ(dialog.currentFolder().toStdString(), "/media/usb/dumps");
    control<QPushButton>(dialog, "cmdAction")->click();
    EXPECT_EQ(folderBox.text().toStdString(), "/media/usb/dumps");
    // The one report is from the cdrom choice in the first dialog.
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST_F(frmPathDialog, RememberedFolderGoneSinceFallsBackToTheDriveRoot) {
    frmPath dialog(services, &folderBox);
    dialog.show();
    QTreeWidget* list = control<QTreeWidget>(dialog, "Dir1");
    doubleClick(list, entry(list, "backups"));
    chooseDrive(control<QComboBox>(dialog, "Drive1"), "/media/usb");
    // The remembered backups folder becomes unreadable with error 2.
    volumes.makeUnreadable("/home/ami/backups", ErrorInfo{2, "Tarnwick", "No such file or directory", "", 0});

    // The remembered folder cannot be opened, so the drive falls back to its root without a
    // report.
    chooseDrive(control<QComboBox>(dialog, "Drive1"), "/");
    EXPECT_EQ(dialog.currentFolder().toStdString(), "/");
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(frmPathDialog, EscapeAndEnterDoNotCloseTheDialog) {
    frmPath dialog(services, &folderBox);
    dialog.show();
    for (const char* name : {"Dir1", "Drive1", "cmdAction", "cmdCancel"}) {
        // Each key is sent to each control; none may close the dialog, write the folder box,
        // change the open folder or raise a report.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(key));
            pressKey(control<QWidget>(dialog, name), key);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(folderBox.text().toStdString(), "/old/place");
        }
    }
    EXPECT_EQ(dialog.currentFolder().toStdString(), "/home/ami");
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(frmPathDialog, UnreadableWorkingFolderIsReportedOnceShown) {
    volumes.makeUnreadable("/home/ami");
    frmPath dialog(services, &folderBox);
    // The report is held back until the dialog is shown.
    EXPECT_TRUE(box.shown.empty());
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(box.texts(), std::vector<std::string>{kNoMediumReport});
    // The list still shows the path down to the working folder, with no subfolders under it.
    EXPECT_EQ(entries(control<QTreeWidget>(dialog, "Dir1")), (std::vector<std::string>{"/", "  home", "    ami"}));
    EXPECT_EQ(dialog.currentFolder().toStdString(), "/home/ami");
}

} // namespace
} // namespace tarnwick
