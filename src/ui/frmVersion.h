#pragma once

#include <QDialog>
#include <vector>

class QLabel;

namespace tarnwick {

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
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* addLabel(const char* name, int index, const char* text, int left, int top, int width, int height);
    // A click is a left press and release on the same control, released over it.
    bool isClick(QObject* target, QEvent* event);

    std::vector<QLabel*> labels_;
    QLabel* picture1_;
    QObject* pressed_ = nullptr;
    bool centred_ = false;
};

} // namespace tarnwick
