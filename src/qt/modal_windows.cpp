#include "qt/modal_windows.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tarnwick {
namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Adds the task-bar and pager exclusions to _NET_WM_STATE of a window that is
// not mapped yet, where a client may set it itself; the window manager reads it
// when it takes the window on. Qt adds its own states to what it finds there.
void skipTaskbar(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> current(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024),
                               nullptr),
        &std::free);
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(current.get()));
        states.assign(atoms, atoms + xcb_get_property_value_length(current.get()) / sizeof(xcb_atom_t));
    }
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        xcb_atom_t wanted = atomNamed(connection, name);
        if (wanted != XCB_ATOM_NONE && std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    xcb_flush(connection);
}

bool isModalWindow(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->isWindow() && widget->isModal();
}

class ModalWindowKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && isModalWindow(watched)) {
            // Sent before the window is mapped: the window manager has not seen it yet.
            skipTaskbar(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::WindowStateChange && isModalWindow(watched)) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isVisible() && (window->windowState() & Qt::WindowMinimized)) {
                // After the change has run its course, as Qt's own handling expects.
                QPointer<QWidget> guarded(window);
                QTimer::singleShot(0, this, [guarded] {
                    if (!guarded || !(guarded->windowState() & Qt::WindowMinimized))
                        return;
                    guarded->setWindowState(guarded->windowState() & ~Qt::WindowMinimized);
                    guarded->raise();
                    guarded->activateWindow();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void KeepModalWindowsOnScreen(QApplication& app) {
    app.installEventFilter(new ModalWindowKeeper(&app));
}

} // namespace tarnwick
