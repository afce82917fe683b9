// The ANSI code page is the system's active code page (CP_ACP).
#include <windows.h>

#include "platform/text.h"

namespace torvel {

std::u16string AnsiToWide(std::string_view text) {
    // Only the text before the first zero byte is converted; without one, find gives npos and
    // substr keeps everything.
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // This call only measures; with an explicit size, the length counts no terminating zero.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, reinterpret_cast<wchar_t*>(wide.data()),
                        length);
    return wide;
}

std::string WideToAnsi(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    // The conversion call rejects a size of 0, so empty text returns here.
    if (text.empty())
        return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    // Characters the code page lacks become a near match or the default character, without the
    // caller being told.
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace torvel
