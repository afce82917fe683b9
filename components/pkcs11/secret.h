// Bytes that must not outlive their use (a PIN): wiped when the object goes.
#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <span>
#include <vector>

namespace torvel::pkcs11 {

class Secret {
  public:
    Secret() = default;
    explicit Secret(std::size_t capacity) { bytes_.reserve(capacity); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { Wipe(); }

    // Appends within the capacity given at construction, so the bytes are never moved and no
    // copy is left behind in freed memory; false when it would not fit.
    bool Append(char c) {
        if (bytes_.size() == bytes_.capacity())
            return false;
        bytes_.push_back(c);
        return true;
    }
    std::span<const char> Bytes() const { return bytes_; }
    bool Empty() const { return bytes_.empty(); }
    void Wipe() {
        if (!bytes_.empty())
            OPENSSL_cleanse(bytes_.data(), bytes_.size());
        bytes_.clear();
    }

  private:
    std::vector<char> bytes_;
};

}  // namespace torvel::pkcs11
