// The ANSI code page on POSIX is UTF-8. Malformed input becomes U+FFFD, as the platform's
// conversions do without flags.
#include <cstdint>

#include "platform/ascii.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace torvel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], advancing i; malformed sequences give U+FFFD and
// consume one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    int extra;
    char32_t cp;
    char32_t min;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + extra >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

}  // namespace

std::u16string AnsiToWide(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // ASCII, the whole of base64 text, converts byte for byte.
    std::u16string out(text.size(), u'\0');
    std::size_t i = WidenAsciiPrefix(text, out.data());
    if (i == text.size())
        return out;
    out.resize(i);
    while (i < text.size()) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const char32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string WideToAnsi(std::u16string_view text) {
    text = text.substr(0, LengthToFirstZero(text));
    std::string out(text.size(), '\0');
    std::size_t i = NarrowAsciiPrefix(text, out.data());
    if (i == text.size())
        return out;
    out.resize(i);
    AppendUtf8(out, text.substr(i));
    return out;
}

}  // namespace torvel
