#pragma once

#include <gtest/gtest.h>

#include <QVariant>
#include <QWidget>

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

} // namespace tarnwick
