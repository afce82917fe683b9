// Memory for secrets: pages of their own, kept out of swap and core dumps where the system
// offers that, and wiped before they go back.
#pragma once

#include <cstddef>

namespace torvel {

class LockedMemory {
  public:
    LockedMemory() = default;
    // At least `size` bytes, zeroed; no memory for the size 0 or when the system has none left.
    explicit LockedMemory(std::size_t size);
    LockedMemory(const LockedMemory&) = delete;
    LockedMemory& operator=(const LockedMemory&) = delete;
    LockedMemory(LockedMemory&& other) noexcept;
    LockedMemory& operator=(LockedMemory&& other) noexcept;
    ~LockedMemory();

    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Whether the system keeps the pages in memory (false when its limit for locked memory is
    // reached: the bytes are then still wiped).
    bool Locked() const { return locked_; }

  private:
    void Release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool locked_ = false;
};

}  // namespace torvel
