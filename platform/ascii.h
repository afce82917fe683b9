// Fast paths for ASCII text, the whole of base64: the document moves through the host as
// megabytes of it, widened and narrowed on the way.
#pragma once

#include <cstddef>
#include <string_view>

namespace torvel {

// Widens the leading ASCII bytes of `text` into `out` (room for text.size() characters) and
// returns how many it widened: text.size() when all of it is ASCII.
std::size_t WidenAsciiPrefix(std::string_view text, char16_t* out);
// Narrows the leading ASCII characters of `text` into `out` (room for text.size() bytes) and
// returns how many it narrowed.
std::size_t NarrowAsciiPrefix(std::u16string_view text, char* out);
// Narrows the leading characters of `text` that JSON text carries unescaped, printable ASCII
// other than the quote and the backslash (all of base64), into `out` (room for text.size()
// bytes) and returns how many it narrowed.
std::size_t NarrowPlainAsciiPrefix(std::u16string_view text, char* out);
// The length of `text` up to its first zero character.
std::size_t LengthToFirstZero(std::u16string_view text);

}  // namespace torvel
