#include <windows.h>

#include <string>

#include "platform/process.h"

namespace torvel {

bool StartDetachedProcess(std::string_view command_line) {
    // CreateProcessA may write into the command line, so it gets a copy of its own.
    std::string line(command_line);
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
