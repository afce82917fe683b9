/*
 * Decodes UTF-8 one code point at a time and builds the conversion to UTF-16 on that step.
 * NextCodePoint moves the position only on success. After a refusal AppendUtf16Lossy therefore
 * steps over one byte itself, or its loop would never end.
 */
#include "platform/utf8_reader.h"

#include <cstdint>

namespace torvel {

std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& position) {
    if (position >= text.size())
        return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(text[position]);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // C0 and C1 could only begin overlong forms, so they are refused as leads.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() - position < length)
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[position + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule out every overlong form: E0 80 80 decodes to 0, below
    // 0x800.
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    position += length;
    return value;
}

void AppendUtf16Lossy(std::u16string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto cp = NextCodePoint(text, i);
        if (!cp) {
            out.push_back(u'\uFFFD');
            ++i;
        } else if (*cp >= 0x10000) {
            // U+1F600 leaves the offset 0xF600, which gives the pair D83D DE00.
            const char32_t offset = *cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(*cp));
        }
    }
}

std::u16string Utf8ToUtf16Lossy(std::string_view text) {
    std::u16string out;
    // The output never has more units than the input has bytes.
    out.reserve(text.size());
    AppendUtf16Lossy(out, text);
    return out;
}

}  // namespace torvel
