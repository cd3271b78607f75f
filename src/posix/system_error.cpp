#include "posix/system_error.h"

#include <locale.h>
#include <string.h>

#include <cstring>

namespace tarnwick {
namespace {

// The messages' own locale, made once and kept for the life of the process;
// null when the system does not have it.
locale_t messageLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, kMessageLocale, locale_t(0));
    return locale;
}

std::string processLocaleMessage(int number) {
    char buffer[256];
    // strerror() may share its buffer with Qt's threads.
    return strerror_r(number, buffer, sizeof buffer);
}

} // namespace

std::string SystemMessage(int number, const char* localeName) {
    if (std::strcmp(localeName, kMessageLocale) == 0) {
        if (locale_t locale = messageLocale())
            return strerror_l(number, locale);
        return processLocaleMessage(number);
    }
    locale_t locale = newlocale(LC_ALL_MASK, localeName, locale_t(0));
    if (!locale)
        return processLocaleMessage(number);
    std::string message = strerror_l(number, locale);
    freelocale(locale);
    return message;
}

ErrorInfo SystemError(int number) {
    ErrorInfo error;
    error.number = number;
    error.source = "Tarnwick";
    error.description = SystemMessage(number);
    return error;
}

} // namespace tarnwick
