// The registry on POSIX answers the one key the host reads, the command that opens a file with
// Firefox, from the system's Firefox desktop entry.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/posix/desktop_entry.h"
#include "platform/registry.h"

namespace torvel {

struct RegistryKey::Handle {
    std::string default_value;
};

namespace {

constexpr std::string_view kFirefoxOpenCommand = "Applications\\firefox.exe\\shell\\open\\command";

// Registry key names compare without regard to ASCII case.
bool SameKey(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

std::optional<RegistryKey> RegistryKey::OpenClassesRoot(std::string_view path) {
    if (!SameKey(path, kFirefoxOpenCommand))
        return std::nullopt;
    const auto exec = FindDesktopEntryExec({"firefox.desktop", "firefox-esr.desktop"});
    if (!exec)
        return std::nullopt;
    auto handle = std::make_unique<Handle>();
    handle->default_value = ExecToOpenCommand(*exec);
    return RegistryKey(std::move(handle));
}

RegistryKey::RegistryKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

void RegistryKey::Close() {
    handle_.reset();
}

bool RegistryKey::ReadDefaultValue(char* buffer, std::size_t size) const {
    if (!handle_ || handle_->default_value.size() >= size)
        return false;
    std::memcpy(buffer, handle_->default_value.c_str(), handle_->default_value.size() + 1);
    return true;
}

}  // namespace torvel
