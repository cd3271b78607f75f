#pragma once

#include <QRadioButton>

namespace tarnwick {

// An option button of a group in which, as on the desktop the program comes
// from, the selected button is the group's one Tab stop: Tab and Shift+Tab enter
// the group at the selected option, the arrow keys move (and select) within it,
// and a click still focuses any of them. The group is the buttons that share a
// parent.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(const QString& text, QWidget* parent);

protected:
    // Qt hands the Tab stop to the focused button, which need not be the
    // selected one (a press dragged off before release); it is handed back.
    void focusInEvent(QFocusEvent* event) override;

private:
    void giveTabStopToTheSelected();
};

} // namespace tarnwick
