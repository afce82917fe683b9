// A document buffer over a vector, for driving the signing dialog in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/host_dlg.h"

namespace torvel::test {

using ByteVector = std::vector<std::uint8_t>;

inline ByteVector ToBytes(std::string_view text) {
    return ByteVector(text.begin(), text.end());
}

// Can be told to refuse new contents, as when memory runs out.
class VectorBuffer final : public DocumentBuffer {
  public:
    explicit VectorBuffer(ByteVector initial) : bytes(std::move(initial)) {}
    std::span<const std::uint8_t> Bytes() const override { return bytes; }
    std::size_t MaxBytes() const override { return max_bytes; }
    bool Assign(std::span<const std::uint8_t> replacement) override {
        if (refuse)
            return false;
        if (on_change)
            on_change();
        bytes.assign(replacement.begin(), replacement.end());
        return true;
    }
    bool Surround(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) override {
        if (refuse)
            return false;
        if (on_change)
            on_change();
        bytes.insert(bytes.begin(), head.begin(), head.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return true;
    }

    ByteVector bytes;
    bool refuse = false;
    std::size_t max_bytes = SIZE_MAX;
    // Called before new contents are stored.
    std::function<void()> on_change;
};

}  // namespace torvel::test
