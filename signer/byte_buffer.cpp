#include "signer/byte_buffer.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace torvel {

ByteBuffer::~ByteBuffer() {
    std::free(data_);
}

bool ByteBuffer::Append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return true;
    if (bytes.size() > capacity_ - size_) {
        // Half again as much as needed: few reallocations, and unused capacity costs address
        // space only until it is written.
        const std::size_t needed = size_ + bytes.size();
        const std::size_t capacity = needed + needed / 2;
        auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, capacity));
        if (!grown)
            return false;
        data_ = grown;
        capacity_ = capacity;
    }
    PreparePagesForWriting(data_ + size_, bytes.size());
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

bool ByteBuffer::Assign(std::span<const std::uint8_t> bytes) {
    const std::size_t old_size = size_;
    size_ = 0;
    if (Append(bytes))
        return true;
    size_ = old_size;
    return false;
}

}  // namespace torvel
