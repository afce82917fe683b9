// UTF-16 to UTF-8, the one conversion the platform, the host and the components share. It is
// lossy: an unpaired surrogate becomes U+FFFD. Callers that must refuse such text check
// HasUnpairedSurrogate first.
#pragma once

#include <string>
#include <string_view>

namespace torvel {

// Calls `put(char)` with each UTF-8 byte of the text in turn; stops with false as soon as `put`
// returns false, so a caller can write into storage that may refuse, such as a secret.
template <class Put>
bool ForEachUtf8Byte(std::u16string_view text, Put put) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            const bool paired = cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                                text[i + 1] <= 0xDFFF;
            if (paired) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = 0xFFFD;
            }
        }
        bool ok;
        if (cp < 0x80) {
            ok = put(static_cast<char>(cp));
        } else if (cp < 0x800) {
            ok = put(static_cast<char>(0xC0 | (cp >> 6))) &&
                 put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            ok = put(static_cast<char>(0xE0 | (cp >> 12))) &&
                 put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F))) &&
                 put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            ok = put(static_cast<char>(0xF0 | (cp >> 18))) &&
                 put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F))) &&
                 put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F))) &&
                 put(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        if (!ok)
            return false;
    }
    return true;
}

// Appends the text to `out` in UTF-8.
inline void AppendUtf8Lossy(std::string& out, std::u16string_view text) {
    ForEachUtf8Byte(text, [&out](char c) {
        out.push_back(c);
        return true;
    });
}

inline std::string Utf16ToUtf8Lossy(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUtf8Lossy(out, text);
    return out;
}

// Whether the text holds a surrogate that is not half of a pair, for callers that refuse such
// text rather than convert it.
inline bool HasUnpairedSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0xD800 || text[i] > 0xDFFF)
            continue;
        if (text[i] > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 ||
            text[i + 1] > 0xDFFF) {
            return true;
        }
        ++i;
    }
    return false;
}

}  // namespace torvel
