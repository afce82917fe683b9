// Puts the dialog's texts in the user's language into the application before the widget is
// made: the language's default locale (dates and numbers, and the language the dialog's window
// follows for Qt's own texts and its buttons) and the control's translations.
#pragma once

#include <string_view>

namespace torvel::signing_control {

// Once per process; later calls keep the first language. `setting` is the settings file's
// language, empty to follow the system's locale.
void InstallTranslations(std::string_view setting);

}  // namespace torvel::signing_control
