#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace tarnwick {

// A window's control by its name, and by its index where several share the name.
template <typename W = QWidget>
W* FindControl(QObject* window, const char* name, int index = -1) {
    for (W* widget : window->findChildren<W*>(QString::fromLatin1(name)))
        if (index < 0 || widget->property("index").toInt() == index)
            return widget;
    ADD_FAILURE() << "no control " << name << " " << index;
    return nullptr;
}

// Twips to pixels at the window's logical DPI, worked out apart from the code under test.
inline int TwipsAt(int twips, const QWidget& window) {
    return static_cast<int>(std::lround(twips * window.logicalDpiX() / 1440.0));
}

// What every dialog shares: caption, icon, fixed size, and a border with a close box
// but no minimise or maximise button.
inline void ExpectFixedDialog(const QWidget& dialog, const char* caption, int widthTwips, int heightTwips) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), caption);
    EXPECT_EQ(dialog.size(), QSize(TwipsAt(widthTwips, dialog), TwipsAt(heightTwips, dialog)));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(dialog.windowIcon().isNull());
}

} // namespace tarnwick
