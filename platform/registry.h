// Read access to the system's registry of file associations and application registrations.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace torvel {

// A key under HKEY_CLASSES_ROOT, opened for reading values only and closed when the object goes.
class RegistryKey {
  public:
    // Opens `path` (backslash-separated, as the registry names keys); empty when there is none.
    static std::optional<RegistryKey> OpenClassesRoot(std::string_view path);

    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();
    void Close();

    // Reads the key's default (unnamed) text value into `buffer` of `size` bytes, in the ANSI
    // code page and zero-terminated within the buffer. False when the value is missing, is not
    // text or does not fit.
    bool ReadDefaultValue(char* buffer, std::size_t size) const;

    struct Handle;

  private:
    explicit RegistryKey(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace torvel
