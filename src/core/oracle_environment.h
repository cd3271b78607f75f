#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// Oracle's client takes its character set from NLS_LANG. Without it the export
// converts the database's text to US7ASCII: a Japanese schema loses its
// characters, and the log still says the export succeeded. Empty text counts as
// unset: Oracle reads it so, and it is what a forgotten value in an environment
// file gives.
//
// The warning every export started with this NLS_LANG carries (none: the
// variable is unset); empty when it is set.
std::string NlsLangWarning(const std::optional<std::string>& nlsLang);

// The same for the desktop notification, in the window's language.
std::string NlsLangNotice();

} // namespace tarnwick
