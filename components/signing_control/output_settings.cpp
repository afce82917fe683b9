/*
 * Loads the control's settings from a JSON file that lies in the same folder as the digest
 * component's settings. Loading goes from path to text to parsed settings and then to the check of
 * the trust anchors file, and the first failure ends it. The caller gets either the settings, or
 * default ones with a message.
 */
#include "components/signing_control/output_settings.h"

#include <filesystem>

#include "components/digest/settings.h"
#include "components/signing_control/ui_language.h"

namespace torvel::signing_control {
namespace fs = std::filesystem;
namespace {

constexpr char kFileName[] = "signing_control.json";
constexpr char kPdfMember[] = "pdf";
constexpr char kStampMember[] = "stamp";
constexpr char kLanguageMember[] = "language";
constexpr char kLongTermMember[] = "long_term";
constexpr std::string_view kSignedPdf = "signed-pdf";
constexpr std::string_view kCms = "cms";

}  // namespace

// One bad member discards the whole result, while absent members keep their defaults and unknown
// ones are ignored. `problem` may be null; it is written only for a bad "long_term" member, and
// other failures leave it untouched.
std::optional<OutputSettings> OutputSettingsFromJson(std::string_view text, std::string* problem) {
    const auto document = digest::ParseSettingsObject(text);
    if (!document)
        return std::nullopt;
    OutputSettings settings;
    if (const auto pdf = document->FindMember(kPdfMember); pdf != document->MemberEnd()) {
        if (!pdf->value.IsString())
            return std::nullopt;
        const std::string_view value(pdf->value.GetString(), pdf->value.GetStringLength());
        // Exact words only: "signed-pdf" sets pdf_as_pdf to true, "cms" to false, and "PDF" is
        // refused.
        if (value != kSignedPdf && value != kCms)
            return std::nullopt;
        settings.pdf_as_pdf = value == kSignedPdf;
    }
    if (const auto stamp = document->FindMember(kStampMember); stamp != document->MemberEnd()) {
        if (!stamp->value.IsBool())
            return std::nullopt;
        settings.visible_stamp = stamp->value.GetBool();
    }
    if (const auto language = document->FindMember(kLanguageMember);
        language != document->MemberEnd()) {
        if (!language->value.IsString())
            return std::nullopt;
        settings.language.assign(language->value.GetString(), language->value.GetStringLength());
        if (!IsUiLanguage(settings.language))
            return std::nullopt;
    }
    if (const auto long_term = document->FindMember(kLongTermMember);
        long_term != document->MemberEnd()) {
        auto parsed = LongTermSettingsFromJson(long_term->value);
        if (!parsed.problem.empty()) {
            if (problem)
                *problem = std::move(parsed.problem);
            return std::nullopt;
        }
        settings.long_term = std::move(parsed.settings);
    }
    return settings;
}

std::string OutputSettingsPath() {
    const std::string beside = digest::SettingsPath();
    // Without this test the join below would give the bare file name, which is looked up in the
    // working directory.
    if (beside.empty())
        return {};
    return (fs::path(beside).parent_path() / kFileName).string();
}

LoadedOutputSettings LoadOutputSettings() {
    const std::string path = OutputSettingsPath();
    std::string error;
    const std::string text = digest::ReadSettingsText(path, error);
    if (!error.empty())
        return {{}, std::move(error)};
    std::string problem;
    auto settings = OutputSettingsFromJson(text, &problem);
    // The message about "long_term" is preferred as the more precise one; for other invalid
    // content the general message is built from the path.
    if (!settings)
        return {{}, problem.empty() ? digest::InvalidSettingsMessage(path) : problem};
    // An empty path means no extra anchors, so there is no file to check. `anchors` refers into
    // `settings`, which is moved from only after this block.
    if (const std::string& anchors = settings->long_term.trust_anchors; !anchors.empty()) {
        if (std::string unusable = TrustAnchorsProblem(anchors); !unusable.empty())
            return {{}, std::move(unusable)};
    }
    return {std::move(*settings), {}};
}

}  // namespace torvel::signing_control
