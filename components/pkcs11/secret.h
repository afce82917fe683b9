// Bytes that must not outlive their use (a PIN): in locked memory of their own, wiped when the
// object goes.
#pragma once

#include <cstddef>
#include <span>

#include "platform/locked_memory.h"
#include "platform/memory.h"

namespace torvel::pkcs11 {

class Secret {
  public:
    Secret() = default;
    explicit Secret(std::size_t capacity) : memory_(capacity) {}
    // A copy of `bytes`, for a secret that must outlive the buffer it came in.
    explicit Secret(std::span<const char> bytes) : memory_(bytes.size()) {
        for (const char c : bytes)
            Append(c);
    }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { Wipe(); }

    // Appends within the capacity given at construction, so the bytes are never moved and no
    // copy is left behind in freed memory; false when it would not fit.
    bool Append(char c) {
        if (size_ == memory_.size())
            return false;
        memory_.data()[size_++] = c;
        return true;
    }
    // Drops the bytes from `size` on, wiping them.
    void Truncate(std::size_t size) {
        if (size >= size_)
            return;
        WipeSecret(memory_.data() + size, size_ - size);
        size_ = size;
    }
    std::span<const char> Bytes() const { return {memory_.data(), size_}; }
    std::size_t Capacity() const { return memory_.size(); }
    bool Empty() const { return size_ == 0; }
    // Whether the system keeps the bytes out of swap.
    bool Locked() const { return memory_.Locked(); }
    void Wipe() {
        if (size_ != 0)
            WipeSecret(memory_.data(), size_);
        size_ = 0;
    }

  private:
    LockedMemory memory_;
    std::size_t size_ = 0;
};

}  // namespace torvel::pkcs11
