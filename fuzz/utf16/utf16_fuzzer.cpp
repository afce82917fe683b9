// Wide error texts of any content become valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/utf8.h"

namespace {

// Well-formed UTF-8 with no encoded surrogate: what a JSON reader in a browser accepts.
bool IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        int extra;
        char32_t cp;
        if (lead < 0x80) {
            extra = 0, cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end fails
        // before the loop reads past it.
        if (i + extra >= text.size() && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<std::uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An odd last byte is left out: 5 input bytes make 2 units.
    std::u16string wide(size / 2, u'\0');
    std::memcpy(wide.data(), data, wide.size() * 2);
    const std::string utf8 = torvel::Utf16ToUtf8Lossy(wide);
    // One unit takes at most three bytes, and a surrogate pair four for its two units, so three
    // per unit bounds the output.
    if (!IsValidUtf8(utf8) || utf8.size() > wide.size() * 3)
        std::abort();
    return 0;
}
