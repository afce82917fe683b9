// What the user sets in a file of the control's own that nothing a page sends can write: what
// the control makes of a PDF, a signed PDF (by default) or the CMS container, and whether a
// signed PDF shows a stamp; how long the signature stays verifiable; and the language of the
// dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/digest/settings_file.h"
#include "components/signing_control/long_term_settings.h"

namespace torvel::signing_control {

struct OutputSettings {
    bool pdf_as_pdf = true;
    bool visible_stamp = false;
    // One of kUiLanguages; empty to follow the system's locale.
    std::string language;
    LongTermSettings long_term;
    bool operator==(const OutputSettings&) const = default;
};

// {"pdf":"signed-pdf"|"cms","stamp":true|false,"language":"en"|"de"|"fr"|"et",
//  "long_term":{...}}, every member optional, others ignored; the empty text is the empty
// object. No value for anything else; `problem`, when given, then says what is wrong with the
// long-term settings if they are the cause.
std::optional<OutputSettings> OutputSettingsFromJson(std::string_view text,
                                                     std::string* problem = nullptr);

// signing_control.json beside the signer component's settings file; empty when there is no
// folder for it.
std::string OutputSettingsPath();

// The defaults when the file does not exist; for the user, the error when it cannot be read
// or is not valid, or the trust anchors it names cannot be used.
using LoadedOutputSettings = digest::Loaded<OutputSettings>;
LoadedOutputSettings LoadOutputSettings();

}  // namespace torvel::signing_control
