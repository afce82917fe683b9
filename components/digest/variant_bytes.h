// Byte arrays in VARIANTs, as the host passes and expects them.
#pragma once

#include <cstdint>
#include <span>

#include "platform/com.h"

namespace torvel::digest {

// Replaces whatever `out` holds with a one-dimensional byte array (lower bound 0) holding a
// copy of `bytes`. E_OUTOFMEMORY leaves `out` empty.
HRESULT PutBytes(VARIANT* out, std::span<const std::uint8_t> bytes);

}  // namespace torvel::digest
