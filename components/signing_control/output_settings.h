// What the control makes of a PDF, set by the user in a file of the control's own that nothing
// a page sends can write: a signed PDF (by default) or the CMS container, and whether a signed
// PDF shows a stamp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/digest/settings_file.h"

namespace torvel::signing_control {

struct OutputSettings {
    bool pdf_as_pdf = true;
    bool visible_stamp = false;
    bool operator==(const OutputSettings&) const = default;
};

// {"pdf":"signed-pdf"|"cms","stamp":true|false}, both members optional, others ignored; the
// empty text is the empty object. No value for anything else.
std::optional<OutputSettings> OutputSettingsFromJson(std::string_view text);

// signing_control.json beside the signer component's settings file; empty when there is no
// folder for it.
std::string OutputSettingsPath();

// The defaults when the file does not exist; for the user, the error when it cannot be read
// or is not valid.
using LoadedOutputSettings = digest::Loaded<OutputSettings>;
LoadedOutputSettings LoadOutputSettings();

}  // namespace torvel::signing_control
