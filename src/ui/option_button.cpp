/*
 * Keeps a group's Tab stop on its selected option. On every toggle and every focus-in, the group
 * is recounted as the parent's direct OptionButton children, and the checked one (or each of them
 * while none is checked) gets StrongFocus, while the rest get ClickFocus.
 */
#include "ui/option_button.h"

namespace tarnwick {

OptionButton::OptionButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    connect(this, &QAbstractButton::toggled, this, &OptionButton::giveTabStopToTheSelected);
}

void OptionButton::focusInEvent(QFocusEvent* event) {
    QRadioButton::focusInEvent(event);
    giveTabStopToTheSelected();
}

void OptionButton::giveTabStopToTheSelected() {
    const QList<OptionButton*> group = parentWidget()->findChildren<OptionButton*>(Qt::FindDirectChildrenOnly);
    bool anySelected = false;
    for (const OptionButton* button : group)
        anySelected = anySelected || button->isChecked();
    for (OptionButton* button : group)
        button->setFocusPolicy(button->isChecked() || !anySelected ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace tarnwick
