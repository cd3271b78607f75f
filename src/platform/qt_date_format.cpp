#include "platform/qt_date_format.h"

#include <QDate>

namespace tarnwick {

std::string QtDateFormat::abbreviatedWeekday(const LocalDateTime& date) {
    // Qt numbers the weekdays from Monday = 1 to Sunday = 7.
    int qtDay = date.weekday == 0 ? 7 : date.weekday;
    return locale_.dayName(qtDay, QLocale::ShortFormat).toStdString();
}

std::string QtDateFormat::longDate(const LocalDateTime& date) {
    return locale_.toString(QDate(date.year, date.month, date.day), QLocale::LongFormat).toStdString();
}

} // namespace tarnwick
