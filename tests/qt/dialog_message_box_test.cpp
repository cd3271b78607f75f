/*
 * Checks that QtMessageBox puts up a real modal box showing the requested title, text, icon and
 * Japanese button labels, and that it returns the answer matching what the user did. Because
 * show() does not return until the box is answered, showAndAnswer starts a 10 ms timer first. That
 * timer fires inside the box's own event loop, records what is on screen, and then runs the case's
 * action to close the box.
 */
#include "qt/dialog_message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tarnwick {
namespace {

// What the real box showed while it was open.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Shows the request in a real box and, once it is up, reads it and lets `act`
// answer it as a user would.
Answer showAndAnswer(const MessageBoxRequest& request, ShownBox& shown, std::function<void(QMessageBox&)> act) {
    // The timer lives on this frame and must be started before show(), since show() blocks until
    // the box is answered.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Early ticks can come before the box exists or is visible; they are skipped and polling
        // goes on.
        if (!box || !box->isVisible())
            return;
        // Stopped before reading and acting, so the action that closes the box runs only once.
        poll.stop();
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        // Button texts are recorded in the box's own order; the test sorts both lists before
        // comparing, so on-screen order does not matter.
        for (QAbstractButton* button : box->buttons())
            shown.buttons << button->text();
        act(*box);
    });
    poll.start();
    QtMessageBox box;
    return box.show(request);
}

TEST(QtMessageBoxTest, JapaneseButtonsAndTheAnswerPressed) {
    struct Case {
        const char* name;
        Buttons buttons;
        Icon icon;
        std::function<void(QMessageBox&)> act;
        QStringList buttonTexts;
        QMessageBox::Icon shownIcon;
        Answer answer;
    };
    // press builds an action that clicks one standard button of the box; it relies on that button
    // being in the box.
    auto press = [](QMessageBox::StandardButton which) {
        return [which](QMessageBox& box) { box.button(which)->click(); };
    };
    const Case cases[] = {
        {"Yes", Buttons::YesNo, Icon::Question, press(QMessageBox::Yes),
         {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}, QMessageBox::Question, Answer::Yes},
        {"No", Buttons::YesNo, Icon::Question, press(QMessageBox::No),
         {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}, QMessageBox::Question, Answer::No},
        {"Escape", Buttons::YesNo, Icon::Question, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
         {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}, QMessageBox::Question, Answer::No},
        {"OK", Buttons::OK, Icon::Exclamation, press(QMessageBox::Ok), {QStringLiteral("OK")},
         QMessageBox::Warning, Answer::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRequest request;
        // The request uses a CRLF line break; the box must show it as a single "\n" (compare the
        // expected text below).
        request.text = "ﾊﾞｯｸｱｯﾌﾟを終了します。\r\nよろしいですか？";
        request.buttons = c.buttons;
        request.icon = c.icon;
        request.title = "Tarnwick";
        ShownBox shown;
        // Each case shows and answers a fresh box.
        EXPECT_EQ(showAndAnswer(request, shown, c.act), c.answer);
        QStringList sorted = shown.buttons;
        sorted.sort();
        QStringList expected = c.buttonTexts;
        expected.sort();
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(shown.title, QStringLiteral("Tarnwick"));
        EXPECT_EQ(shown.text, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟを終了します。\nよろしいですか？"));
        EXPECT_EQ(shown.icon, c.shownIcon);
    }
}

} // namespace
} // namespace tarnwick
