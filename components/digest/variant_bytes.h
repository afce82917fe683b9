// Byte arrays in VARIANTs, as the host passes and expects them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/com.h"

namespace torvel::digest {

// Replaces whatever `out` holds with a one-dimensional byte array (lower bound 0) holding a
// copy of `bytes`. E_OUTOFMEMORY leaves `out` empty.
HRESULT PutBytes(VARIANT* out, std::span<const std::uint8_t> bytes);

// Like PutBytes, with the `count` bytes written by `fill` straight into the array. When `fill`
// returns false the array is dropped, `out` is left as it was, and the result is S_FALSE.
HRESULT PutFilledBytes(VARIANT* out, std::size_t count,
                       const std::function<bool(std::uint8_t*)>& fill);

}  // namespace torvel::digest
