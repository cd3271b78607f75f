#include "qt/locale_date_format.h"

#include <QDate>
#include <QRegularExpression>

namespace tarnwick {

std::string QtDateFormat::abbreviatedWeekday(const LocalDateTime& date) {
    // Qt numbers the weekdays from Monday = 1 to Sunday = 7.
    int qtDay = date.weekday == 0 ? 7 : date.weekday;
    // The stamp goes into file names on a command line that is split at blanks:
    // Vietnamese "Th 7" would hand the export "FILE=…_Th" and "7.dmp" as two
    // arguments, and six weekdays would write one file. Without its blanks (of any
    // kind: Qt's locales also use no-break spaces) each stamp stays one word and the
    // seven stay distinct.
    QString day = locale_.dayName(qtDay, QLocale::ShortFormat);
    day.removeIf([](QChar c) { return c.isSpace(); });
    return day.toStdString();
}

std::string QtDateFormat::longDate(const LocalDateTime& date) {
    return locale_.toString(QDate(date.year, date.month, date.day), QLocale::LongFormat).toStdString();
}

std::string QtDateFormat::timeSeparator() {
    const QString format = locale_.timeFormat(QLocale::ShortFormat);
    qsizetype hour = format.indexOf(QRegularExpression(QStringLiteral("[Hh]")));
    qsizetype minute = hour < 0 ? -1 : format.indexOf(QLatin1Char('m'), hour);
    if (minute < 0)
        return ":";
    QString between = format.mid(hour, minute - hour);
    while (!between.isEmpty() && (between.front() == QLatin1Char('H') || between.front() == QLatin1Char('h')))
        between.remove(0, 1);
    between.remove(QLatin1Char('\'')); // quoted literal text
    between = between.trimmed();
    if (between.size() != 1 || between.front().isLetterOrNumber())
        return ":";
    return between.toStdString();
}

} // namespace tarnwick
