// Base64 for the test components: standard, with padding. Decoding is strict: a text with a
// character outside the alphabet, a length that is not a multiple of four, misplaced padding or
// stray bits is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::test {

std::u16string EncodeBase64(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::u16string_view text);

}  // namespace torvel::test
