// Locked memory on Windows: pages of their own from VirtualAlloc, held in memory with
// VirtualLock.
#include "platform/locked_memory.h"

#include <windows.h>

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
