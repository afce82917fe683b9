// Locked memory's ownership, the same on every platform: a move hands the pages over, and the
// last owner gives them back through the platform's Release.
#include "platform/locked_memory.h"

#include <utility>

namespace torvel {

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

}  // namespace torvel
