// The component's configuration: which PKCS#11 module and token to use. It is kept as JSON,
// in memory per instance and persisted in the user's configuration folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/digest/settings_file.h"

namespace torvel::digest {

struct Settings {
    // A PKCS#11 module file; empty for p11-kit's proxy module.
    std::string module;
    // A token label; empty to choose the token automatically.
    std::string token;
    bool operator==(const Settings&) const = default;
};

// {"module":"…","token":"…"}, compact.
std::string ToJson(const Settings& settings);
// A JSON object whose "module" and "token" members, where present, are strings; other
// members are ignored and the empty text is the empty object. No value otherwise.
std::optional<Settings> FromJson(std::string_view text);

// $XDG_CONFIG_HOME/torvelhost/digest.json, or ~/.config/torvelhost/digest.json; empty when
// neither variable names a folder.
std::string SettingsPath();

// The persisted settings: the defaults when the file does not exist; an error message when it
// cannot be read or is not valid.
using LoadedSettings = Loaded<Settings>;
LoadedSettings LoadSettings();
// Replaces the file as a whole (written beside it, then renamed); the error message or empty.
std::string SaveSettings(const Settings& settings);

}  // namespace torvel::digest
