/*
 * Opens a key under HKEY_CLASSES_ROOT and reads its default value through the ANSI registry calls.
 * One object at a time owns the open key, and a move leaves the source without a handle. Close,
 * which the destructor also runs, may be repeated, and reads after it return false.
 */
#include <windows.h>

#include <string>

#include "platform/registry.h"

namespace torvel {

struct RegistryKey::Handle {
    HKEY key = nullptr;
};

std::optional<RegistryKey> RegistryKey::OpenClassesRoot(std::string_view path) {
    // The view need not end in a zero, which RegOpenKeyExA requires.
    const std::string name(path);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    auto handle = std::make_unique<Handle>();
    handle->key = key;
    return RegistryKey(std::move(handle));
}

RegistryKey::RegistryKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        // Handle does not close its key when destroyed, so the old key is closed before its Handle
        // is replaced.
        Close();
        handle_ = std::move(other.handle_);
    }
    return *this;
}
RegistryKey::~RegistryKey() {
    Close();
}

void RegistryKey::Close() {
    if (handle_ && handle_->key) {
        RegCloseKey(handle_->key);
        handle_->key = nullptr;
    }
}

bool RegistryKey::ReadDefaultValue(char* buffer, std::size_t size) const {
    if (!handle_ || !handle_->key || size == 0)
        return false;
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(size);
    if (RegQueryValueExA(handle_->key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &bytes) != ERROR_SUCCESS) {
        return false;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // A value stored without its terminating zero is terminated here when there is room.
    if (bytes > 0 && buffer[bytes - 1] == '\0')
        return true;
    // Four bytes without a zero fit a buffer of five, not of four; zero bytes become the empty
    // text.
    if (bytes >= size)
        return false;
    buffer[bytes] = '\0';
    return true;
}

}  // namespace torvel
