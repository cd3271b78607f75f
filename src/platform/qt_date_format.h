/*
 * Formats weekdays and long dates with a QLocale held by value, the system locale unless another
 * is given.
 */
#pragma once

#include <QLocale>

#include "platform/date_format.h"

namespace tarnwick {

class QtDateFormat : public DateFormat {
public:
    explicit QtDateFormat(QLocale locale = QLocale::system()) : locale_(std::move(locale)) {}
    std::string abbreviatedWeekday(const LocalDateTime& date) override;
    std::string longDate(const LocalDateTime& date) override;

private:
    QLocale locale_;
};

} // namespace tarnwick
