// The control's own settings file: what it accepts and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "components/signing_control/output_settings.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

using signing_control::LoadOutputSettings;
using signing_control::OutputSettings;
using signing_control::OutputSettingsFromJson;

TEST(OutputSettings, ReadsTheChoicesAndRefusesAnythingElse) {
    const struct {
        const char* text;
        std::optional<OutputSettings> expected;
    } cases[] = {
        {"", OutputSettings{}},
        {"{}", OutputSettings{}},
        {R"({"module":"ignored"})", OutputSettings{}},
        {R"({"pdf":"cms"})", OutputSettings{.pdf_as_pdf = false}},
        {R"({"pdf":"signed-pdf","stamp":true})", OutputSettings{.visible_stamp = true}},
        {R"({"language":"et"})", OutputSettings{.language = "et"}},
        {R"({"pdf":"CMS"})", std::nullopt},
        {R"({"language":"de_DE"})", std::nullopt},
        {R"({"language":""})", std::nullopt},
        {R"({"pdf":1})", std::nullopt},
        {R"({"stamp":"yes"})", std::nullopt},
        {"[]", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OutputSettingsFromJson(c.text), c.expected);
    }
}

TEST(OutputSettings, FileBesideTheSignerComponentsSettings) {
    TempDir home;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    EXPECT_EQ(LoadOutputSettings().settings, OutputSettings{});
    EXPECT_EQ(LoadOutputSettings().error, "");

    std::filesystem::create_directories(home.File("torvelhost"));
    WriteFile(home.File("torvelhost/signing_control.json"), R"({"pdf":"cms","stamp":true})");
    EXPECT_EQ(LoadOutputSettings().settings,
              (OutputSettings{.pdf_as_pdf = false, .visible_stamp = true}));

    WriteFile(home.File("torvelhost/signing_control.json"), "not json");
    const auto broken = LoadOutputSettings();
    EXPECT_EQ(broken.settings, OutputSettings{});
    EXPECT_NE(broken.error.find("is not valid: fix or delete it"), std::string::npos);

    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace torvel::test
