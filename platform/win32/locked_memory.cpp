// Locked memory on Windows: pages of their own from VirtualAlloc, held in memory with
// VirtualLock.
#include "platform/locked_memory.h"

#include <windows.h>

#include <utility>

namespace torvel {

LockedMemory::LockedMemory(std::size_t size) {
    if (size == 0)
        return;
    void* pages = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!pages)
        return;
    data_ = static_cast<char*>(pages);
    size_ = size;
    locked_ = VirtualLock(data_, size_) != 0;
}

LockedMemory::LockedMemory(LockedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      locked_(std::exchange(other.locked_, false)) {}

LockedMemory& LockedMemory::operator=(LockedMemory&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

LockedMemory::~LockedMemory() {
    Release();
}

void LockedMemory::Release() {
    if (!data_)
        return;
    SecureZeroMemory(data_, size_);
    if (locked_)
        VirtualUnlock(data_, size_);
    VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = 0;
    locked_ = false;
}

}  // namespace torvel
