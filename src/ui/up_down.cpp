/*
 * Two arrow buttons fill the pair, up over down, and their clicks, like the Up and Down keys,
 * become the upClick and downClick signals. The buttons never take focus; the pair takes it by Tab
 * only and repaints both buttons when it gains or loses it, since each draws its share of the
 * focus frame.
 */
#include "ui/up_down.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

namespace tarnwick {
namespace {

// One arrow of the pair. The arrows cover the whole pair, so they draw its focus
// frame: each its own part of one frame around both.
class ArrowButton : public QToolButton {
public:
    ArrowButton(Qt::ArrowType arrow, QWidget* pair) : QToolButton(pair) { setArrowType(arrow); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (!parentWidget()->hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        // The pair's rect, inset by one pixel, is shifted into this button's coordinates: the down
        // button at (0,10) of a 20-high pair draws the frame from y=-9, so only the frame's lower
        // part falls inside it.
        frame.rect = parentWidget()->rect().adjusted(1, 1, -1, -1).translated(-pos());
        frame.backgroundColor = palette().color(QPalette::Button);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
    }
};

} // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new ArrowButton(Qt::UpArrow, this)), down_(new ArrowButton(Qt::DownArrow, this)) {
    for (QToolButton* button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    setFocusPolicy(Qt::TabFocus);
    connect(up_, &QToolButton::clicked, this, &UpDown::upClick);
    connect(down_, &QToolButton::clicked, this, &UpDown::downClick);
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up)
        emit upClick();
    else if (event->key() == Qt::Key_Down)
        emit downClick();
    else
        QWidget::keyPressEvent(event);
}

void UpDown::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    up_->update();
    down_->update();
}

void UpDown::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    up_->update();
    down_->update();
}

void UpDown::resizeEvent(QResizeEvent*) {
    // An odd height gives the extra pixel to the down arrow: 21 makes 10 above and 11 below.
    int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace tarnwick
