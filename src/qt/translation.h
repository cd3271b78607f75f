#pragma once

class QCoreApplication;

namespace tarnwick {

// Every text of the program is Japanese, so Qt's own texts (the Yes / No / OK of
// message boxes, the edit menu of text boxes) are too, whatever the user's
// locale: Qt's Japanese translation of its base library is installed into the
// application. Returns false, after a note on standard error, when the
// translation is not installed on this machine; Qt's English texts then remain.
bool InstallJapaneseQtTexts(QCoreApplication& app);

} // namespace tarnwick
