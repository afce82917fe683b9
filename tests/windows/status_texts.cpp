// Prints the system's text for each status given as a hexadecimal argument, as the host would
// report it: one line each, the status, a space, and the text's UTF-8 bytes in hexadecimal.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/status_text.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const auto status = static_cast<HRESULT>(std::strtoul(argv[i], nullptr, 16));
        const std::u16string text = torvel::SystemStatusText(status);
        std::string utf8;
        if (!text.empty()) {
            const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
            const int size = static_cast<int>(text.size());
            utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr));
            WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), static_cast<int>(utf8.size()),
                                nullptr, nullptr);
        }
        std::printf("%08lX ", static_cast<unsigned long>(status));
        for (const char c : utf8)
            std::printf("%02X", static_cast<unsigned char>(c));
        std::printf("\n");
    }
    return 0;
}
