// Class and interface identifiers in their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace torvel {

namespace detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace detail

// Parses "{8-4-4-4-12}" hexadecimal, braces optional. Usable at compile time.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    // 38 characters can only be the braced form; text with a single brace has 37 and is refused
    // below.
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return std::nullopt;
        text = text.substr(1, 36);
    }
    // The exact length keeps text[i + 1] in range, as the last pair starts at 34.
    if (text.size() != 36)
        return std::nullopt;
    std::uint8_t bytes[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Each group has an even number of digits, so pairs never straddle a dash and the 32
        // digits fill exactly 16 bytes.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = detail::HexDigit(text[i]);
        const int lo = detail::HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    GUID g{};
    // Shifts make the value independent of the machine's byte order: CB BA BF 03 becomes
    // 0xCBBABF03.
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}

consteval GUID GuidLiteral(std::string_view text) {
    const auto g = ParseGuid(text);
    // Reaching the throw keeps the call from being a constant expression, so a malformed literal
    // stops the build instead of failing at run time.
    if (!g)
        throw "malformed GUID literal";
    return *g;
}

// "{CBBABF03-D183-11D2-819C-00001C011F1D}": upper case, with braces.
std::string FormatGuid(const GUID& guid);

}  // namespace torvel
