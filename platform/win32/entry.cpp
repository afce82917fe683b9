// The console program's wide entry point.
#include <vector>

#include "platform/entry.h"

// Hands the arguments to TorvelMain as UTF-16 copies; the cast relies on Windows' 16-bit wchar_t.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    return TorvelMain(arguments);
}
