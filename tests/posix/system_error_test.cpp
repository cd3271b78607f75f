/*
 * Tests that SystemMessage and SystemError give errno text in kMessageLocale whatever the process
 * locale is, and that they change neither the setlocale state nor what strerror returns. When the
 * requested locale cannot be created, the message falls back to the process locale.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "posix/system_error.h"

namespace tarnwick {
namespace {

// Probes by creating the locale and freeing it at once; a null locale_t means it is unavailable.
bool systemHas(const char* localeName) {
    locale_t locale = newlocale(LC_ALL_MASK, localeName, locale_t(0));
    if (locale)
        freelocale(locale);
    return locale != locale_t(0);
}

// Cron and most servers run us under C.UTF-8; the reports are read by a Japanese user.
TEST(SystemMessage, IsJapaneseWhateverTheProcessLocale) {
    if (!systemHas(kMessageLocale))
        GTEST_SKIP() << kMessageLocale << " is not installed on this machine";
    // The result is copied because a later setlocale call may overwrite the string that setlocale
    // returns.
    const std::string before = setlocale(LC_ALL, nullptr);
    EXPECT_EQ(SystemMessage(ENOENT), "そのようなファイルやディレクトリはありません");
    EXPECT_EQ(SystemMessage(EACCES), "許可がありません");
    ErrorInfo error = SystemError(ENOTDIR);
    EXPECT_EQ(error.number, ENOTDIR);
    EXPECT_EQ(error.source, "Tarnwick");
    EXPECT_EQ(error.description, "ディレクトリではありません");
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before) << "the process locale must stay as it was";
    EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory") << "nor may its own messages change";
}

TEST(SystemMessage, FallsBackToTheProcessLocaleWithoutTheMessagesLocale) {
    EXPECT_EQ(SystemMessage(ENOENT, "xx_NOWHERE.UTF-8"), "No such file or directory");
    // 12345 is not a defined errno value, but the fallback must still return some text rather than
    // an empty string.
    EXPECT_FALSE(SystemMessage(12345, "xx_NOWHERE.UTF-8").empty());
}

} // namespace
} // namespace tarnwick
