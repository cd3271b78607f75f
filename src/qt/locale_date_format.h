#pragma once

#include <QLocale>

#include "interfaces/date_format.h"

namespace tarnwick {

class QtDateFormat : public DateFormat {
public:
    explicit QtDateFormat(QLocale locale = QLocale::system()) : locale_(std::move(locale)) {}
    std::string abbreviatedWeekday(const LocalDateTime& date) override;
    std::string longDate(const LocalDateTime& date) override;
    // Taken from the locale's short time form, between the hour and the minute.
    // Where that is a word rather than a sign (Canadian French writes "21 h 00"),
    // ":" stands in, so the clock still reads as one time.
    std::string timeSeparator() override;

private:
    QLocale locale_;
};

} // namespace tarnwick
