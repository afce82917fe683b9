#include "components/digest/utf.h"

#include "platform/utf8.h"
#include "platform/utf8_reader.h"

namespace torvel::digest {

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto cp = NextCodePoint(text, i);
        if (!cp) {
            // An invalid or cut sequence costs one byte.
            out.push_back(u'\uFFFD');
            ++i;
        } else if (*cp >= 0x10000) {
            const char32_t offset = *cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(*cp));
        }
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    if (HasUnpairedSurrogate(text))
        return std::nullopt;
    return ::torvel::Utf16ToUtf8(text);
}

bool Utf16ToUtf8(std::u16string_view text, pkcs11::Secret& out) {
    if (HasUnpairedSurrogate(text))
        return false;
    return ForEachUtf8Byte(text, [&out](char c) { return out.Append(c); });
}

}  // namespace torvel::digest
