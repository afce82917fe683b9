// The process's identity on Windows: the executable's path and the named mutex.
#include <windows.h>

#include "platform/process.h"
#include "platform/text.h"

namespace torvel {

std::string ExecutablePath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path cut short at the end of the buffer names no file.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::string(path, length);
}

char PathSeparator() {
    return '\\';
}

struct NamedMutex::Handle {
    HANDLE mutex = nullptr;
};

NamedMutex::NamedMutex(std::string_view name) : handle_(std::make_unique<Handle>()) {
    const std::u16string wide = AnsiToWide(name);
    handle_->mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(wide.c_str()));
}

NamedMutex::~NamedMutex() {
    Close();
}

void NamedMutex::Close() {
    if (handle_ && handle_->mutex) {
        CloseHandle(handle_->mutex);
        handle_->mutex = nullptr;
    }
}

}  // namespace torvel
