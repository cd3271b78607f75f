#include "ui/layout.h"

#include "ui/artwork.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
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

namespace {

// The frame the window manager gave the last window it framed: the best guess
// for the next one, whose frame is known only after it is shown.
QMargins& lastFrame() {
    static QMargins frame;
    return frame;
}

QMargins frameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Dialogs centre on the screen their owner is on; the main window on its own.
QScreen* screenFor(const QWidget* window) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen* screen = owner->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Where the frame's top-left corner belongs, for a frame of the given margins.
QPoint centredCorner(const QWidget* window, QMargins frame) {
    QScreen* screen = screenFor(window);
    if (!screen)
        return window->pos();
    const QRect area = screen->availableGeometry();
    const QSize outer = window->size().grownBy(frame);
    return {area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2};
}

void centreFrame(QWidget* window, QMargins frame) {
    const QPoint client = centredCorner(window, frame) + QPoint(frame.left(), frame.top());
    // move() places the frame's corner where Qt knows the frame, and the client
    // area's corner where it does not yet; either way the client lands here.
    window->move(client - (window->geometry().topLeft() - window->pos()));
}

// Centres at the first show with the frame it expects, then again once the
// window manager has framed the window and the frame is known, until the frame
// stands centred.
class Centring : public QObject {
public:
    explicit Centring(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        check_.setInterval(20);
        connect(&check_, &QTimer::timeout, this, &Centring::checkFrame);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            // Not asked of Qt yet: it would remember the frame of a window not
            // framed yet as none.
            centreFrame(window_, lastFrame());
            // Where no window manager runs no frame comes: stop looking after a while.
            checksLeft_ = 250;
            check_.start();
        } else if (watched == window_ && event->type() == QEvent::WindowActivate) {
            activated_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void checkFrame() {
        const QMargins frame = frameOf(window_);
        if (--checksLeft_ <= 0 || !window_->isVisible()) {
            check_.stop();
            return;
        }
        // A move asked for while the manager is still taking the window on can be
        // lost; once it has given the window the focus, it is done with that.
        if (!activated_ && 250 - checksLeft_ < 25)
            return;
        if (frame.isNull()) {
            // Qt learns a window's frame only from the manager's answer to a
            // move or resize; one asked before the frame existed may have left
            // it believing there is none. One pixel down makes the manager
            // answer again; the window is centred right after.
            if (!nudged_) {
                nudged_ = true;
                window_->move(window_->pos() + QPoint(0, 1));
            }
            return;
        }
        lastFrame() = frame;
        // Exactly: on a scaled display one unit here is more than one pixel.
        if (window_->frameGeometry().topLeft() == centredCorner(window_, frame)) {
            // Qt takes a move for done at once; only the manager's answers tell
            // whether it stands, so the place must hold for a while.
            if (++centredChecks_ >= 10) {
                check_.stop();
            }
            return;
        }
        centredChecks_ = 0;
        // Give the manager time to answer a move before asking again.
        if (sinceMove_++ % 5 == 0)
            centreFrame(window_, frame);
    }

    QWidget* window_;
    QTimer check_;
    int checksLeft_ = 0;
    int sinceMove_ = 0;
    int centredChecks_ = 0;
    bool shown_ = false;
    bool activated_ = false;
    bool nudged_ = false;
};

} // namespace

void CentreWhenShown(QWidget* window) {
    new Centring(window);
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
    CentreWhenShown(dialog);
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
