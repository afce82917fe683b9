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
using signing_control::LongTermPolicy;
using signing_control::LongTermSettings;
using signing_control::OutputSettings;
using signing_control::OutputSettingsFromJson;

TEST(OutputSettings, ReadsTheChoicesAndRefusesAnythingElse) {
    // No expected value means the text is refused. Unknown keys such as "module" are ignored and
    // empty text gives the defaults, but a known key with a wrong value or type refuses the whole
    // text: "cms" is accepted and "CMS" is not.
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
        // Both sides are optionals, so a parser that fell back to the defaults instead of refusing
        // would fail here, as defaults and no value are not equal.
        EXPECT_EQ(OutputSettingsFromJson(c.text), c.expected);
    }
}

TEST(OutputSettings, LongTermSettingsAndWhyTheyAreRefused) {
    constexpr auto kOff = LongTermPolicy::kOff;
    constexpr auto kPreferred = LongTermPolicy::kPreferred;
    constexpr auto kRequired = LongTermPolicy::kRequired;
    // Everything outside long_term stays at its default, so a row also fails if a long-term key
    // changes one of the other settings.
    const auto settings = [](LongTermSettings long_term) {
        return OutputSettings{.long_term = std::move(long_term)};
    };
    const struct {
        const char* text;
        std::optional<OutputSettings> expected;
        const char* problem;
    } cases[] = {
        {R"({"long_term":{}})", OutputSettings{}, ""},
        // Naming an authority asks for its timestamps unless the policy says otherwise.
        {R"({"long_term":{"timestamp_authorities":["https://tsa.test/","HTTP://b:8080/ts"]}})",
         settings({.timestamp_authorities = {"https://tsa.test/", "HTTP://b:8080/ts"},
                   .timestamp = kPreferred}),
         ""},
        {R"({"long_term":{"timestamp_authorities":["http://a/"],"timestamp":"off"}})",
         settings({.timestamp_authorities = {"http://a/"}}), ""},
        {R"({"long_term":{"timestamp_authorities":["http://a/"],"timestamp":"required",
             "validation_data":"preferred","trust_anchors":"/etc/extra.pem"}})",
         settings({.timestamp_authorities = {"http://a/"},
                   .timestamp = kRequired,
                   .validation_data = kPreferred,
                   .trust_anchors = "/etc/extra.pem"}),
         ""},
        {R"({"long_term":{"validation_data":"off","timestamp":"off"}})",
         settings({.timestamp = kOff}), ""},
        {R"({"long_term":{"timestamp_authorities":["ftp://a/"]}})", std::nullopt,
         "A time-stamping authority in the settings is not an http or https URL (ftp://a/)"},
        {R"({"long_term":{"timestamp_authorities":["https://"]}})", std::nullopt,
         "A time-stamping authority in the settings is not an http or https URL (https://)"},
        {R"({"long_term":{"timestamp_authorities":["https://user:pw@a/"]}})", std::nullopt,
         "A time-stamping authority in the settings is not an http or https URL "
         "(https://user:pw@a/)"},
        {R"({"long_term":{"timestamp_authorities":["http://a/ b"]}})", std::nullopt,
         "A time-stamping authority in the settings is not an http or https URL (http://a/ b)"},
        {R"({"long_term":{"timestamp_authorities":[7]}})", std::nullopt,
         "A time-stamping authority in the settings is not an http or https URL "
         "(timestamp_authorities)"},
        {R"({"long_term":{"timestamp_authorities":"http://a/"}})", std::nullopt,
         "The long-term signature settings are not valid (timestamp_authorities)"},
        {R"({"long_term":"on"})", std::nullopt,
         "The long-term signature settings are not valid (long_term)"},
        {R"({"long_term":{"timestamp":"required"}})", std::nullopt,
         "The settings ask for a timestamp but name no time-stamping authority"},
        {R"({"long_term":{"timestamp":"preferred","timestamp_authorities":[]}})", std::nullopt,
         "The settings ask for a timestamp but name no time-stamping authority"},
        {R"({"long_term":{"timestamp":"Required","timestamp_authorities":["http://a/"]}})",
         std::nullopt,
         "A long-term signature setting is not required, preferred or off (timestamp)"},
        {R"({"long_term":{"validation_data":true,"timestamp_authorities":["http://a/"]}})",
         std::nullopt,
         "A long-term signature setting is not required, preferred or off (validation_data)"},
        {R"({"long_term":{"validation_data":"preferred"}})", std::nullopt,
         "The settings ask for validation data without a timestamp"},
        {R"({"long_term":{"timestamp_authorities":["http://a/"],"timestamp":"off",
             "validation_data":"required"}})",
         std::nullopt, "The settings ask for validation data without a timestamp"},
        {R"({"long_term":{"trust_anchors":"extra.pem"}})", std::nullopt,
         "The trust anchors in the settings are not an absolute path (trust_anchors)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop so that each row starts with an empty string. Otherwise a
        // message left by a refused row could be taken for a problem of the next.
        std::string problem;
        EXPECT_EQ(OutputSettingsFromJson(c.text, &problem), c.expected);
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(OutputSettings, FileBesideTheSignerComponentsSettings) {
    // The test points XDG_CONFIG_HOME at a folder of its own, so the settings of the user running
    // it are neither read nor changed.
    TempDir home;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because the pointer from getenv may no longer be valid after setenv. An
    // unset variable is kept apart from an empty one, so that the end of the test can restore
    // either.
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    // No file exists yet, and that is not an error: the defaults apply and the message stays
    // empty.
    EXPECT_EQ(LoadOutputSettings().settings, OutputSettings{});
    EXPECT_EQ(LoadOutputSettings().error, "");

    // The folder has to be made before the file can be written into it.
    std::filesystem::create_directories(home.File("torvelhost"));
    WriteFile(home.File("torvelhost/signing_control.json"), R"({"pdf":"cms","stamp":true})");
    // Each call must read the file again, since the test rewrites it between calls. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(LoadOutputSettings().settings,
              (OutputSettings{.pdf_as_pdf = false, .visible_stamp = true}));

    // Where OutputSettingsFromJson gives no value for bad text, loading gives the defaults
    // together with an error, so a caller has to look at the error to tell a broken file from an
    // absent one.
    WriteFile(home.File("torvelhost/signing_control.json"), "not json");
    const auto broken = LoadOutputSettings();
    EXPECT_EQ(broken.settings, OutputSettings{});
    EXPECT_NE(broken.error.find("is not valid: fix or delete it"), std::string::npos);

    // The trust anchors a valid file names must be there to be read.
    const std::string anchors = home.File("extra.pem");
    // The first raw string ends with the quote that opens the JSON value and the second begins
    // with the one that closes it. The path goes in unescaped, so it must not contain a quote or a
    // backslash.
    WriteFile(home.File("torvelhost/signing_control.json"),
              R"({"long_term":{"trust_anchors":")" + anchors + R"("}})");
    // The parser only asks for an absolute path and accepts /etc/extra.pem without looking for it.
    // Whether the file can be read is checked on loading, and here it does not exist yet.
    EXPECT_EQ(LoadOutputSettings().error,
              "The trust anchors file in the settings cannot be read (" + anchors + ")");
    // An empty file is enough, so loading checks that the anchors can be read and not that they
    // hold certificates.
    WriteFile(anchors, "");
    EXPECT_EQ(LoadOutputSettings().error, "");
    EXPECT_EQ(LoadOutputSettings().settings.long_term.trust_anchors, anchors);

    // The environment belongs to the whole process, so later tests would see the changed value.
    // The checks above are all EXPECT, which carry on after a failure, while a failed ASSERT would
    // return before this point.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace torvel::test
