#include "components/digest/settings_file.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/checked_library.h"

namespace torvel::digest {

std::optional<rapidjson::Document> ParseSettingsObject(std::string_view text) {
    rapidjson::Document document;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        document.SetObject();
        return document;
    }
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return std::nullopt;
    return document;
}

std::string ReadSettingsText(const std::string& path, std::string& error) {
    std::error_code missing;
    if (path.empty() || !std::filesystem::exists(path, missing))
        return {};
    // The settings name the PKCS#11 module to load: whoever may change them chooses the code
    // that runs, so they are read only where that code could be loaded from.
    CheckedText file = ReadCheckedFile(path);
    switch (file.failure) {
        case CheckedText::Failure::kNone:
            return std::move(file.text);
        case CheckedText::Failure::kUnsafe:
            error = "Cannot use the settings file " + path + ": " + file.reason;
            return {};
        case CheckedText::Failure::kMissing:
        case CheckedText::Failure::kUnreadable:
            break;
    }
    error = "Cannot read the settings file " + path;
    return {};
}

std::string InvalidSettingsMessage(const std::string& path) {
    return "The settings file " + path + " is not valid: fix or delete it";
}

}  // namespace torvel::digest
