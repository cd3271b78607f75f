#include "qt/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace tarnwick {

bool InstallJapaneseQtTexts(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application, so it lives exactly as long as the texts are used.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        std::fprintf(stderr, "tarnwick: Qt's Japanese translation (qtbase_ja.qm) is missing in %s; "
                             "message boxes show English buttons\n",
                     qPrintable(folder));
        return false;
    }
    return true;
}

} // namespace tarnwick
