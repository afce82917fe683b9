// The dialog's language from the setting and the locale variables, as the C library reads them.
#include <gtest/gtest.h>

#include "components/signing_control/ui_language.h"

namespace torvel::test {
namespace {

using signing_control::ChooseUiLanguage;
using signing_control::LocaleVariables;

TEST(UiLanguage, SettingThenLocaleVariablesThenEnglish) {
    const struct {
        const char* setting;
        LocaleVariables variables;
        const char* expected;
    } cases[] = {
        {"", {}, "en"},
        {"", {.lang = "de_DE.UTF-8"}, "de"},
        {"", {.lang = "fr_CA.UTF-8@euro"}, "fr"},
        {"", {.lang = "et"}, "et"},
        {"", {.lang = "ja_JP.UTF-8"}, "en"},
        // LC_ALL, then LC_MESSAGES, then LANG.
        {"", {.lc_all = "et_EE.UTF-8", .lc_messages = "de_DE", .lang = "fr_FR"}, "et"},
        {"", {.lc_messages = "de_DE.UTF-8", .lang = "fr_FR.UTF-8"}, "de"},
        // LANGUAGE's list first, skipping languages without texts...
        {"", {.language = "sv:ja:fr_BE:de", .lang = "de_DE.UTF-8"}, "fr"},
        {"", {.language = "::et", .lang = "en_US.UTF-8"}, "et"},
        {"", {.language = "sv", .lang = "de_DE.UTF-8"}, "de"},
        // ...but not under the C locale, nor with no locale at all.
        {"", {.language = "de", .lang = "C.UTF-8"}, "en"},
        {"", {.language = "de", .lc_all = "POSIX", .lang = "fr_FR"}, "en"},
        {"", {.language = "de"}, "en"},
        // The setting wins over everything.
        {"et", {.language = "de", .lc_all = "fr_FR.UTF-8"}, "et"},
        {"en", {.lang = "de_DE.UTF-8"}, "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "|" + c.variables.language + "|" +
                     c.variables.lc_all + "|" + c.variables.lc_messages + "|" + c.variables.lang);
        EXPECT_EQ(ChooseUiLanguage(c.setting, c.variables), c.expected);
    }
}

}  // namespace
}  // namespace torvel::test
