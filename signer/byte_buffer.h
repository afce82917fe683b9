// The document buffer's storage: contiguous bytes that grow by reallocation. Large blocks grow
// by remapping their pages rather than copying them into a second block, so appending a large
// document neither copies it over and over nor holds it twice at the peak; a signed document
// that holds the buffer's bytes whole is built around them where they are.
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
    // The contents become `head`, the contents as they were, then `tail`, with the contents
    // left where they are: a document signed around the bytes this buffer holds is never held
    // twice, and a head that fits the room kept before the contents moves nothing. False, with
    // the contents unchanged, when memory runs out.
    bool Surround(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail);
    // Keeps the storage for later appends.
    void clear();

  private:
    // Room kept before the contents, for what a signature puts before a document: the
    // encodings that open an attached CMS are well under it.
    static constexpr std::size_t kFrontRoom = 256;

    // Makes room for `size` bytes from data_ on, the room before them kept.
    bool Reserve(std::size_t size);

    std::uint8_t* block_ = nullptr;
    std::size_t front_ = 0;  // bytes of the block before data_
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // bytes of the block from data_ on
};

}  // namespace torvel
