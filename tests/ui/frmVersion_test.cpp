/*
 * Tests for the version dialog, built from the widget tree it exposes. Labels are found by object
 * name together with an "index" property, and their geometry is written in twips and turned into
 * pixels at the window's DPI. The tests check text, font and layout, then growth of the rows under
 * a larger application font. They also check that a press and release on the same widget closes
 * the dialog as rejected, while a dragged press or a key does not. The last test checks that a
 * second opening shows the same texts. Mouse events are sent straight to a widget, without a real
 * pointer.
 */
#include "ui/frmVersion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/layout.h"
#include "ui/ui_checks.h"

namespace tarnwick {
namespace {

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // A release reports no button held, while a press reports the pressed button, as Qt reports
    // for a real press.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The global position is mapped from the widget, so it agrees with the local point wherever
    // the window sits.
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void click(QWidget* target, QPoint at) {
    sendMouse(target, QEvent::MouseButtonPress, at);
    sendMouse(target, QEvent::MouseButtonRelease, at);
}

// Exactly one label must match the name and index, so a missing or duplicated index fails here;
// with duplicates the last match is returned.
QLabel* label(QWidget& window, const char* name, int index) {
    QLabel* found = nullptr;
    int matches = 0;
    for (QLabel* candidate : window.findChildren<QLabel*>(QString::fromLatin1(name))) {
        if (candidate->property("index").toInt() == index) {
            found = candidate;
            ++matches;
        }
    }
    EXPECT_EQ(matches, 1) << name << "(" << index << ")";
    return found;
}

// Picture1 is also a QLabel but holds a pixmap, so it is skipped; each entry reads like "Label2(3)
// text", in the order findChildren yields.
std::vector<std::string> labelTexts(QWidget& window) {
    std::vector<std::string> texts;
    for (QLabel* each : window.findChildren<QLabel*>()) {
        if (each->objectName() == QLatin1String("Picture1"))
            continue;
        texts.push_back(each->objectName().toStdString() + "(" + each->property("index").toString().toStdString() +
                        ") " + each->text().toStdString());
    }
    return texts;
}

// Geometry is in twips; title marks the bold 12-point heading lines, the rest use the default
// font.
struct LabelCase {
    const char* name;
    int index;
    const char* text;
    int left, top, width, height;
    bool title;
};

// Thirteen entries, three Label1 and ten Label2, matching the counts checked in the test below.
const LabelCase kLabels[] = {
    {"Label1", 3, "Ver 1.00", 5400, 150, 1035, 255, true},
    {"Label1", 1, "Tarnwick for Windows", 180, 180, 4785, 315, true},
    {"Label1", 0, "Copyright (C) 2026 Tarnwick developers", 180, 660, 5055, 195, false},
    {"Label2", 0, "Oracle for Windows用データエクスポートツールです。", 180, 990, 5055, 195, false},
    {"Label2", 1, "Oracle7.3～Oracle8iまで対応しています。", 180, 1230, 5055, 195, false},
    {"Label2", 2, "バックアップはユーザー単位で行います。", 180, 1470, 5055, 195, false},
    {"Label2", 9, "【OPTIONの説明】", 180, 1920, 1665, 195, false},
    {"Label2", 3, "ユーザー：Ｏｒａｃｌｅのユーザー（バックアップ権限ありに限る）", 180, 2160, 5055, 195, false},
    {"Label2", 4, "パスワード：Ｏｒａｃｌｅのユーザーのパスワード", 180, 2400, 5055, 195, false},
    {"Label2", 5, "サービス名：Ｏｒａｃｌｅに接続する為の文字列", 180, 2640, 5055, 195, false},
    {"Label2", 6, "OracleVer：Ｏｒａｃｌｅバージョン", 180, 2880, 5055, 195, false},
    {"Label2", 7, "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙﾊﾟｽ：バックアップしたファイルの保存先", 180, 3120, 5055, 195, false},
    {"Label2", 8, "実行したいﾊﾞｯﾁﾌｧｲﾙ：ＤＯＳ用ＢＡＴファイルを指定する（任意）", 180, 3360, 5055, 195, false},
};

TEST(frmVersionWindow, TextsFontsAndLayout) {
    frmVersion window;
    window.show();
    // At 96 DPI, for example, 5400 twips gives 5400 * 96 / 1440 = 360 pixels.
    auto px = [&](int twips) { return TwipsAt(twips, window); };
    ExpectFixedDialog(window, "ﾊﾞｰｼﾞｮﾝ情報", 6975, 3675);
    // The window sets no font of its own, so untitled labels take the application default.
    EXPECT_FALSE(window.testAttribute(Qt::WA_SetFont));

    EXPECT_EQ(window.findChildren<QLabel*>(QStringLiteral("Label1")).size(), 3);
    EXPECT_EQ(window.findChildren<QLabel*>(QStringLiteral("Label2")).size(), 10);
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.index) + ")");
        QLabel* each = label(window, c.name, c.index);
        ASSERT_NE(each, nullptr);
        EXPECT_EQ(each->text().toStdString(), c.text);
        EXPECT_EQ(each->geometry(), QRect(px(c.left), px(c.top), px(c.width), px(c.height)));
        EXPECT_EQ(each->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(each->textFormat(), Qt::PlainText);
        QFont font = each->font();
        if (c.title) {
            EXPECT_EQ(font.family(), WindowFont().family());
            EXPECT_EQ(font.pointSize(), 12);
            EXPECT_TRUE(font.bold());
        } else {
            // No font of their own: the program's default, the proportional
            // Gothic of the other windows at the dialog size.
            EXPECT_FALSE(each->testAttribute(Qt::WA_SetFont));
            EXPECT_EQ(font.family(), WindowFont().family());
            // QFontInfo compares the family actually resolved, so a silent fallback to another
            // face would be caught.
            EXPECT_EQ(QFontInfo(font).family(), QFontInfo(WindowFont()).family());
            EXPECT_EQ(font.pointSize(), 9);
            EXPECT_FALSE(font.bold());
            // The one line must show whole.
            QFontMetrics metrics(font);
            // Width and height both bound the single line, so nothing is clipped at the right or
            // the foot.
            EXPECT_LE(metrics.horizontalAdvance(each->text()), each->width());
            EXPECT_LE(metrics.height(), each->height());
        }
    }

    QLabel* picture = window.findChild<QLabel*>(QStringLiteral("Picture1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(px(5340), px(930), px(1575), px(2655)));
    // The pixmap size is in pixels and does not follow the DPI, unlike the geometry.
    EXPECT_EQ(picture->pixmap().size(), QSize(102, 177));
}

// A desktop whose dialog font is larger than the 9 point the rows were drawn for:
// the lines show whole instead of being cut off at the foot.
TEST(frmVersionWindow, LargerDialogFontGetsRowsTallEnough) {
    // The application font is restored after the inner scope has destroyed the window, so later
    // tests see the default again.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSize(12);
    QApplication::setFont(larger);
    {
        frmVersion window;
        for (QLabel* each : window.findChildren<QLabel*>(QStringLiteral("Label2"))) {
            SCOPED_TRACE(each->text().toStdString());
            // Each row must be at least as tall as a line of the 12-point font.
            EXPECT_GE(each->height(), QFontMetrics(each->font()).height());
            EXPECT_EQ(each->font().pointSize(), 12);
        }
    }
    QApplication::setFont(before);
}

TEST(frmVersionWindow, ClickAnywhereInsideCloses) {
    const std::vector<std::pair<const char*, std::function<QWidget*(frmVersion&)>>> targets = {
        {"Label1(0)", [](frmVersion& w) { return label(w, "Label1", 0); }},
        {"Label1(3)", [](frmVersion& w) { return label(w, "Label1", 3); }},
        {"Label2(9)", [](frmVersion& w) { return label(w, "Label2", 9); }},
        {"Label2(8)", [](frmVersion& w) { return label(w, "Label2", 8); }},
        {"Picture1", [](frmVersion& w) { return w.findChild<QWidget*>(QStringLiteral("Picture1")); }},
        {"background", [](frmVersion& w) { return &w; }},
    };
    for (const auto& [name, find] : targets) {
        SCOPED_TRACE(name);
        frmVersion window;
        window.show();
        QWidget* target = find(window);
        ASSERT_NE(target, nullptr);
        // The background's corner lies clear of every label and the picture.
        QPoint at = target == &window ? QPoint(3, 3) : target->rect().center();
        click(target, at);
        EXPECT_FALSE(window.isVisible());
        // Closing by a click counts as a rejection, not an acceptance.
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
}

TEST(frmVersionWindow, NoClickNoClose) {
    frmVersion window;
    window.show();
    QLabel* target = label(window, "Label2", 0);
    ASSERT_NE(target, nullptr);
    // Pressed on the label but let go elsewhere: not a click.
    sendMouse(target, QEvent::MouseButtonPress, target->rect().center());
    // (-20, -20) lies outside the label, so press and release do not meet on one widget.
    sendMouse(target, QEvent::MouseButtonRelease, QPoint(-20, -20));
    // Released on the window after a press on a label: not a click either.
    sendMouse(target, QEvent::MouseButtonPress, target->rect().center());
    // The release goes to a different widget from the press.
    sendMouse(&window, QEvent::MouseButtonRelease, QPoint(3, 3));
    // A plain QDialog would reject on Escape; this dialog must ignore all three keys.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
    }
    EXPECT_TRUE(window.isVisible());

    // Closing through the window itself still works.
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(frmVersionWindow, EachOpeningShowsTheSameTexts) {
    std::vector<std::string> first;
    {
        frmVersion window;
        window.show();
        first = labelTexts(window);
        // The first window is closed by a click before the second is built, so the second opening
        // follows a full cycle.
        click(&window, QPoint(3, 3));
        ASSERT_FALSE(window.isVisible());
    }
    frmVersion window;
    window.show();
    EXPECT_EQ(labelTexts(window), first);
    // The count is checked against the table, so two equally short lists cannot pass.
    EXPECT_EQ(first.size(), std::size(kLabels));
}

} // namespace
} // namespace tarnwick
