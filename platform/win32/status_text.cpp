/*
 * Looks up the system's message for a status code, giving an empty string when the lookup fails.
 */
#include <windows.h>

#include "platform/status_text.h"

namespace torvel {

std::u16string SystemStatusText(HRESULT status) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, static_cast<DWORD>(status), 0x0400, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string result;
    if (length > 0 && text)
        result.assign(reinterpret_cast<const char16_t*>(text), length);
    // FormatMessageW allocated this buffer itself, so it is freed once copied.
    if (text)
        LocalFree(text);
    return result;
}

}  // namespace torvel
