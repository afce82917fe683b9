/*
 * Converts the settings to and from JSON and keeps them in one file per user. Loading passes
 * FromJson to the shared file reader, so a missing file and an empty text both end as default
 * settings. Saving writes a neighbouring temporary file and renames it over the target, so a
 * reader sees either the old text or the new one.
 */
#include "components/digest/settings.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace torvel::digest {
namespace fs = std::filesystem;

std::string ToJson(const Settings& settings) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("module");
    // The explicit size keeps any NUL inside the value, which the writer then escapes.
    writer.String(settings.module.data(), static_cast<rapidjson::SizeType>(settings.module.size()));
    writer.Key("token");
    writer.String(settings.token.data(), static_cast<rapidjson::SizeType>(settings.token.size()));
    writer.EndObject();
    return {buffer.GetString(), buffer.GetSize()};
}

std::optional<Settings> FromJson(std::string_view text) {
    const auto document = ParseSettingsObject(text);
    if (!document)
        return std::nullopt;
    Settings settings;
    // Pairs each member name with the field it fills, so a new setting needs an entry here and one
    // in ToJson.
    for (auto [name, field] : {std::pair{"module", &settings.module}, {"token", &settings.token}}) {
        const auto member = document->FindMember(name);
        // An absent member keeps its default, the empty string.
        if (member == document->MemberEnd())
            continue;
        // A member of another type, null included, rejects the whole text and not just that field.
        if (!member->value.IsString())
            return std::nullopt;
        field->assign(member->value.GetString(), member->value.GetStringLength());
    }
    return settings;
}

std::string SettingsPath() {
    fs::path folder;
    // A relative XDG_CONFIG_HOME is ignored and HOME is tried next. With "/cfg" the result is
    // /cfg/torvelhost/digest.json; with only HOME=/home/u it is
    // /home/u/.config/torvelhost/digest.json.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        folder = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        folder = fs::path(home) / ".config";
    } else {
        return {};
    }
    return (folder / "torvelhost" / "digest.json").string();
}

LoadedSettings LoadSettings() {
    return LoadSettingsFile(SettingsPath(), FromJson);
}

std::string SaveSettings(const Settings& settings) {
    const std::string path = SettingsPath();
    if (path.empty())
        return "No folder for the settings: set HOME";
    const fs::path target(path);
    // In the same folder as the target, so the rename stays within one file system.
    const fs::path temporary = target.string() + ".new";
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        return "Cannot create the folder " + target.parent_path().string();
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << ToJson(settings) << '\n';
        // Closing flushes the buffer, so a late failure such as a full disk is seen by the test
        // below.
        file.close();
        if (!file)
            return "Cannot write the settings file " + path;
    }
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, error);
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return "Cannot write the settings file " + path;
    }
    return {};
}

}  // namespace torvel::digest
