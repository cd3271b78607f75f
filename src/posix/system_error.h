#pragma once

#include <string>

#include "interfaces/error_info.h"

namespace tarnwick {

// The locale whose messages the error reports show: the windows speak Japanese,
// whatever locale cron or the desktop gave the process.
inline constexpr const char* kMessageLocale = "ja_JP.UTF-8";

// The C library's text for an errno in the language of `localeName`, read through
// a locale object of its own, so the process locale is neither used nor changed.
// Where the system lacks that locale or its messages, the text in the process
// locale (English under C.UTF-8).
std::string SystemMessage(int number, const char* localeName = kMessageLocale);

// A failed system call as the user sees it: the errno, "Tarnwick" as the
// source and the system's message, in Japanese where the system has it.
ErrorInfo SystemError(int number);

} // namespace tarnwick
