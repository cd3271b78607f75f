#include "qt/dialog_message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace tarnwick {
namespace {

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The window a box belongs to: the modal window the user is answering, else the
// active window. The box is then a transient dialog of it, which the window
// manager keeps above it and does not list on its own.
QWidget* owner() {
    for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (candidate && candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

} // namespace

Answer QtMessageBox::show(const MessageBoxRequest& request) {
    QMessageBox box(qtIcon(request.icon), QString::fromStdString(request.title), QString::fromStdString(request.text),
                    QMessageBox::NoButton, owner());
    // The texts break lines with CR LF or a lone CR; Qt breaks only on LF.
    QString text = QString::fromStdString(request.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    if (request.buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.defaultButton == Answer::No ? QMessageBox::No : QMessageBox::Yes);
        // Escape and the close box answer No: the safe answer of every question here.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    int pressed = box.exec();
    if (request.buttons == Buttons::YesNo)
        return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::OK;
}

} // namespace tarnwick
