#pragma once

#include <string>

#include "interfaces/clock.h"

namespace tarnwick {

// Date texts in the user's locale. Abstract so the plain C++ code that builds
// file names and the clock text needs no locale library; the real
// implementation is QtDateFormat.
class DateFormat {
public:
    virtual ~DateFormat() = default;
    // "Sat" in the C locale, "土" in Japanese; never with a blank in it, as it
    // becomes part of file names on a command line that is split at blanks.
    virtual std::string abbreviatedWeekday(const LocalDateTime& date) = 0;
    // The locale's long date form.
    virtual std::string longDate(const LocalDateTime& date) = 0;
    // What stands between hours, minutes and seconds: ":" in most locales, "." in
    // Finnish or Danish.
    virtual std::string timeSeparator() = 0;
};

} // namespace tarnwick
