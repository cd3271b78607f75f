#pragma once

#include <QDialog>
#include <vector>

#include "ui/layout.h"

class QLabel;

namespace tarnwick {

// One label of the window: its name, index, text and place.
struct LabelRow {
    const char* name;
    int index;
    const char* text;
    TwipBox box;
};

// The about window. A click anywhere inside it closes it. The caller owns it
// and creates one for each opening, usually on the stack around exec().
class frmVersion : public QDialog {
    Q_OBJECT
public:
    explicit frmVersion(QWidget* parent = nullptr);

    void Form_Click();
    void Label1_Click(int index);
    void Label2_Click(int index);
    void Picture1_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* addLabel(const LabelRow& row);
    // A click is a left press and release on the same control, released over it.
    bool isClick(QObject* target, QEvent* event);

    std::vector<QLabel*> labels_;
    QLabel* picture1_;
    QObject* pressed_ = nullptr;
};

} // namespace tarnwick
