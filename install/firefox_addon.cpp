/*
 * Starts Firefox detached, with the package's path as its one argument, or does nothing when
 * Firefox is not found.
 */
#include "install/firefox_addon.h"

#include <string>
#include <string_view>

#include "platform/firefox_program.h"
#include "platform/process.h"

namespace torvel {
namespace {

constexpr std::string_view kPackageName = "brellin-latest-fx.xpi";

}  // namespace

void InstallFirefoxAddon() {
    const auto firefox = FindFirefoxProgram();
    if (!firefox)
        return;

    const std::string executable = ExecutablePath();
    const auto separator = executable.rfind(PathSeparator());
    // For "/opt/app/host" the last separator is at 8, so "/opt/app" is kept and the separator is
    // added back.
    const std::string package =
        executable.substr(0, separator == std::string::npos ? 0 : separator) + PathSeparator() +
        std::string(kPackageName);

    const std::string arguments[] = {package};
    StartDetachedProcess(*firefox, arguments);
}

}  // namespace torvel
