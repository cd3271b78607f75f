#include "ui/layout.h"

#include "ui/artwork.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace tarnwick {

int Twips(int twips, QWidget* widget) {
    return static_cast<int>(std::lround(twips * widget->logicalDpiX() / 1440.0));
}

QRect TwipRect(int left, int top, int width, int height, QWidget* widget) {
    return QRect(Twips(left, widget), Twips(top, widget), Twips(width, widget), Twips(height, widget));
}

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipRect(left, top, width, height, widget));
}

void CentreOnScreen(QWidget* window) {
    if (QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void FixClientArea(QWidget* window, int width, int height) {
    window->setFixedSize(Twips(width, window), Twips(height, window));
}

void SetUpDialog(QWidget* dialog, const char* name, const QString& caption, int width, int height) {
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(caption);
    dialog->setWindowIcon(ApplicationIcon());
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    FixClientArea(dialog, width, height);
}

QFont WindowFont() {
    static const QString name = QStringLiteral("ＭＳ Ｐゴシック");
    static const bool substituted = [] {
        QFont::insertSubstitutions(name, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                          QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
        return true;
    }();
    (void)substituted;
    QFont font(name, 12);
    font.setWeight(QFont::Normal);
    return font;
}

QFont DialogFont() {
    QFont font = WindowFont();
    qreal platformSize = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
    font.setPointSizeF(platformSize > 0 ? platformSize : 9);
    return font;
}

void UseDialogFontByDefault() {
    QApplication::setFont(DialogFont());
}

} // namespace tarnwick
