#include <windows.h>

#include <string>

#include "platform/process.h"

namespace torvel {

bool StartDetachedProcess(const std::string& program, std::span<const std::string> arguments) {
    // CreateProcessA may write into the command line, so it is a string of our own.
    std::string line = "\"" + program + "\"";
    for (const auto& argument : arguments)
        line += " \"" + argument + "\"";
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace torvel
