// Turns the DER of a detached CMS SignedData into the attached one as pieces: the encodings
// before the content (the enclosing lengths grown by it, then the content's own OCTET STRING
// header), the content itself, borrowed, and the encodings after it. The content is written
// once, by whoever copies the pieces out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "components/pdf/byte_pieces.h"

namespace torvel::signing_control {

// No value when `detached` is not a DER ContentInfo of a SignedData without content.
std::optional<pdf::BytePieces> AttachContent(std::span<const std::uint8_t> detached,
                                             std::span<const std::uint8_t> content);

}  // namespace torvel::signing_control
