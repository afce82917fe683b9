#include "install/firefox_addon.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace torvel {
namespace {

constexpr std::string_view kOpenCommandKey = "Applications\\firefox.exe\\shell\\open\\command";
constexpr std::string_view kPackageName = "brellin-latest-fx.xpi";
constexpr std::size_t kValueBufferSize = 4096;

}  // namespace

void InstallFirefoxAddon() {
    auto key = RegistryKey::OpenClassesRoot(kOpenCommandKey);
    if (!key)
        return;
    std::array<char, kValueBufferSize> value{};
    const bool read = key->ReadDefaultValue(value.data(), value.size());
    key->Close();
    if (!read)
        return;

    // The value starts with the quoted path of Firefox: drop the opening quote and keep what
    // follows up to the closing one. Whatever comes after it is not used.
    std::string_view text(value.data());
    if (text.empty())
        return;
    text.remove_prefix(1);
    const auto quote = text.find('"');
    if (quote == std::string_view::npos)
        return;
    const std::string_view firefox = text.substr(0, quote);

    const std::string executable = ExecutablePath();
    const auto separator = executable.rfind(PathSeparator());
    const std::string package =
        executable.substr(0, separator == std::string::npos ? 0 : separator) + PathSeparator() +
        std::string(kPackageName);

    const std::string arguments[] = {package};
    StartDetachedProcess(std::string(firefox), arguments);
}

}  // namespace torvel
