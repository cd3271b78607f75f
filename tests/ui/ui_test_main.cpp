#include <gtest/gtest.h>

#include <QApplication>

#include "qt/translation.h"
#include "ui/layout.h"

// Widgets need an application object; tests run on the offscreen platform, with
// Qt's own texts in Japanese and the default font as the program has them.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    tarnwick::InstallJapaneseQtTexts(app);
    tarnwick::UseDialogFontByDefault();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
