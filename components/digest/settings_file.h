// Reading a JSON settings file of the user's configuration folder, for the settings of both
// components.
#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace torvel::digest {

// A settings text as a JSON object: the empty text (or white space only) is the empty object;
// no value for anything that is not an object.
std::optional<rapidjson::Document> ParseSettingsObject(std::string_view text);

// The text of the settings file at `path`: empty when the path is empty or no file is there;
// `error` is set, for the user, when the file is there but cannot be read, or when someone but
// root and the user may change it or a folder on the way to it (the rule of the code it names).
std::string ReadSettingsText(const std::string& path, std::string& error);

// The message for a settings file that is there but not valid.
std::string InvalidSettingsMessage(const std::string& path);

// Settings read from their file, or their defaults and the message why not.
template <class T>
struct Loaded {
    T settings;
    std::string error;
};

// The settings of the file at `path` as `parse` reads its text (the empty text giving the
// defaults): the defaults when there is no file.
template <class T>
Loaded<T> LoadSettingsFile(const std::string& path,
                           std::optional<T> (*parse)(std::string_view text)) {
    std::string error;
    const std::string text = ReadSettingsText(path, error);
    if (!error.empty())
        return {{}, std::move(error)};
    auto settings = parse(text);
    if (!settings)
        return {{}, InvalidSettingsMessage(path)};
    return {std::move(*settings), {}};
}

}  // namespace torvel::digest
