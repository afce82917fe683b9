/*
 * Picks the dialog's language by plain string comparison over the environment's locale variables.
 * SystemLocaleVariables reads the environment; ChooseUiLanguage works only on its arguments, so it
 * can be tried with made-up values, and each of its returns gives a member of kUiLanguages.
 */
#include "components/signing_control/ui_language.h"

#include <algorithm>
#include <cstdlib>

namespace torvel::signing_control {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, from which no std::string may be built; unset and
    // empty thus look the same.
    return value ? std::string(value) : std::string();
}

// The language of a locale name: "de" of "de_DE.UTF-8@euro".
std::string_view LanguageOf(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

}  // namespace

bool IsUiLanguage(std::string_view code) {
    return std::ranges::find(kUiLanguages, code) != std::end(kUiLanguages);
}

LocaleVariables SystemLocaleVariables() {
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

std::string ChooseUiLanguage(std::string_view setting, const LocaleVariables& variables) {
    if (IsUiLanguage(setting))
        return std::string(setting);
    std::string_view locale;
    for (const std::string* variable :
         {&variables.lc_all, &variables.lc_messages, &variables.lang}) {
        if (!variable->empty()) {
            locale = *variable;
            break;
        }
    }
    const std::string_view language = LanguageOf(locale);
    if (language.empty() || language == "C" || language == "POSIX")
        return std::string(kUiLanguages[0]);
    std::string_view list = variables.language;
    while (!list.empty()) {
        // The last entry has no colon, so both steps are capped at the list's end: "es:de" drops 3
        // characters, then 2.
        const std::size_t colon = std::min(list.find(':'), list.size());
        if (const std::string_view entry = LanguageOf(list.substr(0, colon)); IsUiLanguage(entry))
            return std::string(entry);
        list.remove_prefix(std::min(colon + 1, list.size()));
    }
    return std::string(IsUiLanguage(language) ? language : kUiLanguages[0]);
}

}  // namespace torvel::signing_control
