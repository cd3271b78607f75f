#pragma once

#include <QWidget>

class QToolButton;

namespace tarnwick {

// A pair of up and down arrows, not bound to any field: its owner decides what a
// click does. The arrows take no focus when clicked, so the field beside them
// keeps it; the pair is reached with Tab, shows a focus frame then, and steps
// with the arrow keys.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void upClick();
    void downClick();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace tarnwick
