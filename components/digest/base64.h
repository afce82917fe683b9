// Base64 with the standard alphabet and padding (RFC 4648, section 4), for 8-bit and UTF-16
// text. Decoding is strict: the length is a multiple of four, every character is of the
// alphabet, padding appears only as the last one or two characters, and the bits that
// padding leaves over are zero. Anything else is refused whole, never decoded in part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::digest {

std::size_t Base64EncodedLength(std::size_t bytes);

// Writes exactly Base64EncodedLength(bytes.size()) characters to `out`.
void Base64Encode(std::span<const std::uint8_t> bytes, char* out);
void Base64Encode(std::span<const std::uint8_t> bytes, char16_t* out);

std::string Base64Encode(std::span<const std::uint8_t> bytes);

// The decoded bytes, or no value for text that is not strict base64.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);
std::optional<std::vector<std::uint8_t>> Base64Decode(std::u16string_view text);

// How many bytes the text decodes to if it is strict base64; no value when its length or
// padding already rules that out.
std::optional<std::size_t> Base64DecodedLength(std::u16string_view text);
// Decodes straight into `out`, which has room for Base64DecodedLength(text) bytes. False for
// text that is not strict base64, with `out` then holding no meaning.
bool Base64DecodeInto(std::u16string_view text, std::uint8_t* out);

}  // namespace torvel::digest
