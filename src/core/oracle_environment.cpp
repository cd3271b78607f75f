/*
 * Builds the two texts that tell of a missing NLS_LANG: the journal's warning in English and the
 * notification in Japanese.
 */
#include "core/oracle_environment.h"

namespace tarnwick {

std::string NlsLangWarning(const std::optional<std::string>& nlsLang) {
    // Any non-empty value gives no warning, and an empty value is worded apart from an unset one.
    if (nlsLang && !nlsLang->empty())
        return {};
    return std::string(nlsLang ? "NLS_LANG is empty" : "NLS_LANG is not set") +
           ": the export runs in US7ASCII and may lose Japanese characters; set NLS_LANG to the database's "
           "character set (for example NLS_LANG=JAPANESE_JAPAN.JA16SJIS) where the run starts";
}

std::string NlsLangNotice() {
    return "NLS_LANG が設定されていないため、エクスポートは US7ASCII で行われ、日本語の文字が失われた可能性があります。"
           "NLS_LANG にデータベースの文字セットを設定してください（例: JAPANESE_JAPAN.JA16SJIS）。";
}

} // namespace tarnwick
