// The document buffer's storage: contiguous bytes that grow by reallocation. Large blocks grow
// by remapping their pages rather than copying them into a second block, so appending a large
// document neither copies it over and over nor holds it twice at the peak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace torvel {

class ByteBuffer {
  public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    operator std::span<const std::uint8_t>() const { return {data_, size_}; }

    // False, with the contents unchanged, when memory runs out.
    bool Append(std::span<const std::uint8_t> bytes);
    bool Assign(std::span<const std::uint8_t> bytes);
    // Keeps the storage for later appends.
    void clear() { size_ = 0; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace torvel
