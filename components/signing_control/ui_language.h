// The language the dialog speaks: the user's choice in the control's settings file, else the
// first language of the system's locale variables that the dialog has texts for, else English.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace torvel::signing_control {

// The languages the dialog has texts for, by their ISO 639-1 codes; English first, as the
// language of the texts in the code.
inline constexpr std::string_view kUiLanguages[] = {"en", "de", "fr", "et"};

// Whether `code` is one of kUiLanguages.
bool IsUiLanguage(std::string_view code);

// The locale variables in the order the C library reads them for messages.
struct LocaleVariables {
    std::string language;     // LANGUAGE: a colon-separated list, "de:fr"
    std::string lc_all;       // LC_ALL
    std::string lc_messages;  // LC_MESSAGES
    std::string lang;         // LANG
};

// This process's locale variables.
LocaleVariables SystemLocaleVariables();

// `setting` when it names a language, else the locale variables' choice as the C library
// makes it: the first of LC_ALL, LC_MESSAGES and LANG that is set gives the locale, and unless
// that is "C" or "POSIX" (English), LANGUAGE's list comes before it; each entry counts by its
// language ("de_AT.UTF-8@euro" is German). English when none has texts.
std::string ChooseUiLanguage(std::string_view setting, const LocaleVariables& variables);

}  // namespace torvel::signing_control
