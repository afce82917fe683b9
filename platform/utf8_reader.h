// Reads UTF-8 one code point at a time, strictly: no overlong forms, surrogates or values beyond
// U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace torvel {

// The code point at `position`, which then moves past it; no value (and `position` unmoved)
// for an invalid or cut sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& position);

}  // namespace torvel
