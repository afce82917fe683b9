#include "components/signing_control/output_settings.h"

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "components/digest/settings.h"

namespace torvel::signing_control {
namespace fs = std::filesystem;
namespace {

constexpr char kFileName[] = "signing_control.json";
constexpr char kPdfMember[] = "pdf";
constexpr char kStampMember[] = "stamp";
constexpr std::string_view kSignedPdf = "signed-pdf";
constexpr std::string_view kCms = "cms";

}  // namespace

std::optional<OutputSettings> OutputSettingsFromJson(std::string_view text) {
    OutputSettings settings;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return settings;
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return std::nullopt;
    if (const auto pdf = document.FindMember(kPdfMember); pdf != document.MemberEnd()) {
        if (!pdf->value.IsString())
            return std::nullopt;
        const std::string_view value(pdf->value.GetString(), pdf->value.GetStringLength());
        if (value != kSignedPdf && value != kCms)
            return std::nullopt;
        settings.pdf_as_pdf = value == kSignedPdf;
    }
    if (const auto stamp = document.FindMember(kStampMember); stamp != document.MemberEnd()) {
        if (!stamp->value.IsBool())
            return std::nullopt;
        settings.visible_stamp = stamp->value.GetBool();
    }
    return settings;
}

std::string OutputSettingsPath() {
    const std::string beside = digest::SettingsPath();
    if (beside.empty())
        return {};
    return (fs::path(beside).parent_path() / kFileName).string();
}

LoadedOutputSettings LoadOutputSettings() {
    const std::string path = OutputSettingsPath();
    std::error_code error;
    if (path.empty() || !fs::exists(path, error))
        return {};
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file)
        return {{}, "Cannot read the settings file " + path};
    const auto settings = OutputSettingsFromJson(text.str());
    if (!settings)
        return {{}, "The settings file " + path + " is not valid: fix or delete it"};
    return {*settings, {}};
}

}  // namespace torvel::signing_control
