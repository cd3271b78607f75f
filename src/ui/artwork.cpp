/*
 * Loads the program's icon and pictures from Qt resources compiled into the program, building a
 * new object on each call.
 */
#include "ui/artwork.h"

namespace tarnwick {

QIcon ApplicationIcon() {
    // One icon holds two sizes, so Qt can use whichever fits where the icon is shown.
    QIcon icon;
    icon.addFile(QStringLiteral(":/tarnwick/icon32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/tarnwick/icon16.xpm"), QSize(16, 16));
    return icon;
}

QPixmap MainPicture() {
    return QPixmap(QStringLiteral(":/tarnwick/main.xpm"));
}

QPixmap OptionPicture() {
    return QPixmap(QStringLiteral(":/tarnwick/option.xpm"));
}

QPixmap AboutPicture() {
    return QPixmap(QStringLiteral(":/tarnwick/about.xpm"));
}

} // namespace tarnwick
