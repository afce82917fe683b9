// Firefox found through its desktop entry.
#include "platform/firefox_program.h"

#include "platform/posix/desktop_entry.h"

namespace torvel {

std::optional<std::string> FindFirefoxProgram() {
    const auto exec = FindDesktopEntryExec({"firefox.desktop", "firefox-esr.desktop"});
    if (!exec)
        return std::nullopt;
    return ExecProgram(*exec);
}

}  // namespace torvel
