#include "signer/byte_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace torvel {

ByteBuffer::~ByteBuffer() {
    std::free(block_);
}

bool ByteBuffer::Reserve(std::size_t size) {
    if (size <= capacity_)
        return true;
    const std::size_t front = block_ ? front_ : kFrontRoom;
    if (size > SIZE_MAX - front)
        return false;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(block_, front + size));
    if (!grown)
        return false;
    block_ = grown;
    front_ = front;
    data_ = block_ + front_;
    capacity_ = size;
    return true;
}

bool ByteBuffer::Append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return true;
    if (bytes.size() > capacity_ - size_) {
        // Half again as much as needed: few reallocations, and unused capacity costs address
        // space only until it is written.
        const std::size_t needed = size_ + bytes.size();
        if (!Reserve(needed + needed / 2))
            return false;
    }
    PreparePagesForWriting(data_ + size_, bytes.size());
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

bool ByteBuffer::Assign(std::span<const std::uint8_t> bytes) {
    // A failed append leaves the block as it was, so the contents are where they were.
    const std::size_t front = front_;
    const std::size_t size = size_;
    const std::size_t capacity = capacity_;
    clear();
    if (Append(bytes))
        return true;
    front_ = front;
    data_ = block_ ? block_ + front_ : nullptr;
    size_ = size;
    capacity_ = capacity;
    return false;
}

bool ByteBuffer::Surround(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
    if (head.size() > SIZE_MAX - size_ || tail.size() > SIZE_MAX - size_ - head.size())
        return false;
    if (head.size() <= front_) {
        // The usual case: the head fits in the room kept before the contents.
        if (!Reserve(size_ + tail.size()))
            return false;
        front_ -= head.size();
        data_ -= head.size();
        capacity_ += head.size();
    } else {
        if (!Reserve(head.size() + size_ + tail.size()))
            return false;
        // Every page is written; in one step rather than a fault each.
        PreparePagesForWriting(data_, head.size() + size_);
        std::memmove(data_ + head.size(), data_, size_);
    }
    if (!head.empty())
        std::memcpy(data_, head.data(), head.size());
    size_ += head.size();
    if (!tail.empty())
        std::memcpy(data_ + size_, tail.data(), tail.size());
    size_ += tail.size();
    return true;
}

void ByteBuffer::clear() {
    size_ = 0;
    // The room before the contents back as it was, where the block has it.
    const std::size_t block = front_ + capacity_;
    front_ = block >= kFrontRoom ? kFrontRoom : 0;
    data_ = block_ ? block_ + front_ : nullptr;
    capacity_ = block - front_;
}

}  // namespace torvel
