#include "components/digest/settings_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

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
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        error = "Cannot read the settings file " + path;
        return {};
    }
    return text.str();
}

std::string InvalidSettingsMessage(const std::string& path) {
    return "The settings file " + path + " is not valid: fix or delete it";
}

}  // namespace torvel::digest
