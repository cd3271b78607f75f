#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QVariant>

class QWidget;

namespace tarnwick {

// Window layouts are drawn in twips (1/1440 inch); the screen's logical DPI turns
// them into pixels, 15 twips a pixel at 96 dpi.
int Twips(int twips, QWidget* widget);
QRect TwipRect(int left, int top, int width, int height, QWidget* widget);
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);

// Left, top, width and height in twips.
struct TwipBox {
    int left, top, width, height;
};

// Gives a control the name tests and the rest of the program know it by; controls
// that share a name are told apart by an index.
template <typename W>
W* Named(W* widget, const char* name, int index = -1) {
    widget->setObjectName(QString::fromLatin1(name));
    if (index >= 0)
        widget->setProperty("index", index);
    return widget;
}

// Names a control (see Named) and places it: one line for each row of a layout table.
template <typename W>
W* Place(W* widget, const char* name, TwipBox box, int index = -1) {
    PlaceTwips(Named(widget, name, index), box.left, box.top, box.width, box.height);
    return widget;
}

// Centres a top-level window's frame, title bar included, on the available area
// of the screen its owner is on (its own without one) when it is first shown.
// The frame is known only once the window manager has framed the window, so the
// window is put right again then.
void CentreWhenShown(QWidget* window);

// Gives a window a fixed client area of the given size in twips.
void FixClientArea(QWidget* window, int width, int height);

// The look every dialog shares: its caption, the program's icon, a fixed border
// with a close box but no minimise or maximise button, a fixed client area, and
// its frame centred on the screen when first shown.
void SetUpDialog(QWidget* dialog, const char* name, const QString& caption, int width, int height);

// "ＭＳ Ｐゴシック" 12 pt, the font of the windows' controls. Where it is missing, a
// Japanese proportional Gothic with the same metrics stands in.
QFont WindowFont();

// The dialog font, for everything the layout gives no font of its own (message
// boxes, menus, the about window's labels, the status bar): the proportional
// Gothic of the controls at the size of the platform's default dialog font, 9
// point where the platform names none. The desktop's own font here is often the
// fixed-pitch IPAGothic, which spreads Latin letters apart ("O r a c l e").
QFont DialogFont();

// Makes DialogFont the default of every widget that sets no font of its own; once
// the application object exists.
void UseDialogFontByDefault();

} // namespace tarnwick
