// Reads UTF-8 strictly (no overlong forms, surrogates or values beyond U+10FFFF): one code point
// at a time, or a whole text into UTF-16 with U+FFFD for what is not UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvel {

// The code point at `position`, which then moves past it; no value (and `position` unmoved)
// for an invalid or cut sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& position);

// Appends the text to `out` in UTF-16. Each byte that does not start a valid sequence (a stray
// continuation byte, a bad lead byte, a cut, overlong or out-of-range sequence) becomes one
// U+FFFD, and reading goes on at the next byte.
void AppendUtf16Lossy(std::u16string& out, std::string_view text);
std::u16string Utf8ToUtf16Lossy(std::string_view text);

}  // namespace torvel
