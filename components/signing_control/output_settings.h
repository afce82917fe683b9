// What the user sets in a file of the control's own that nothing a page sends can write: what
// the control makes of a PDF, a signed PDF (by default) or the CMS container, and whether a
// signed PDF shows a stamp; and the language of the dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/digest/settings_file.h"

namespace torvel::signing_control {

struct OutputSettings {
    bool pdf_as_pdf = true;
    bool visible_stamp = false;
    // One of kUiLanguages; empty to follow the system's locale.
    std::string language;
    bool operator==(const OutputSettings&) const = default;
};

// {"pdf":"signed-pdf"|"cms","stamp":true|false,"language":"en"|"de"|"fr"|"et"}, every member
// optional, others ignored; the empty text is the empty object. No value for anything else.
std::optional<OutputSettings> OutputSettingsFromJson(std::string_view text);

// signing_control.json beside the signer component's settings file; empty when there is no
// folder for it.
std::string OutputSettingsPath();

// The defaults when the file does not exist; for the user, the error when it cannot be read
// or is not valid.
using LoadedOutputSettings = digest::Loaded<OutputSettings>;
LoadedOutputSettings LoadOutputSettings();

}  // namespace torvel::signing_control
