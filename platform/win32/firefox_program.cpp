// Firefox found through its application registration under HKEY_CLASSES_ROOT.
#include <windows.h>

#include <array>

#include "platform/firefox_program.h"

namespace torvel {
namespace {

constexpr char kOpenCommandKey[] = "Applications\\firefox.exe\\shell\\open\\command";
constexpr std::size_t kValueBufferSize = 4096;

// The key's default text value, zero-terminated within `buffer`; false when it is missing, is
// not text or does not fit.
bool ReadDefaultValue(HKEY key, std::array<char, kValueBufferSize>& buffer) {
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(buffer.size());
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) != ERROR_SUCCESS) {
        return false;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // A value stored without its terminating zero is terminated here when there is room.
    if (bytes > 0 && buffer[bytes - 1] == '\0')
        return true;
    if (bytes >= buffer.size())
        return false;
    buffer[bytes] = '\0';
    return true;
}

}  // namespace

std::optional<std::string> FindFirefoxProgram() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kOpenCommandKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::array<char, kValueBufferSize> value{};
    const bool read = ReadDefaultValue(key, value);
    RegCloseKey(key);
    if (!read)
        return std::nullopt;
    const auto program = ProgramOfOpenCommand(value.data());
    if (!program)
        return std::nullopt;
    return std::string(*program);
}

}  // namespace torvel
