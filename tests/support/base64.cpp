/*
 * Converts between bytes and Base64 held as UTF-16 text, in groups of three bytes and four
 * characters. Both directions pass each group through a 24-bit number with the first byte on top,
 * and the decoder accepts only what the encoder could have written.
 */
#include "tests/support/base64.h"

namespace torvel::test {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

}  // namespace

std::u16string EncodeBase64(std::span<const std::uint8_t> bytes) {
    std::u16string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes 4D 61 6E give n = 0x4D616E, whose sextets 19, 22, 5 and 46 are written as
        // "TWFu".
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[n >> 18]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    // One byte left over, 4D, gives the sextets 19 and 16 and two padding signs: "TQ==". Two bytes
    // left over need three characters and one sign.
    if (const std::size_t left = bytes.size() - i; left > 0) {
        const std::uint32_t n = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
        out.push_back(kAlphabet[n >> 18]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(left == 2 ? kAlphabet[(n >> 6) & 63] : u'=');
        out.push_back(u'=');
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::u16string_view text) {
    // An empty text passes and decodes to an empty vector, not to nullopt.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // Padding is recognised only at the end of the final group. Anywhere else '=' reaches
        // Sextet, which refuses it, so "TQ==TQ==" and "TQ=x" both fail.
        const bool last = i + 4 == text.size();
        int padding = 0;
        if (last && text[i + 3] == u'=')
            padding = text[i + 2] == u'=' ? 2 : 1;
        std::uint32_t n = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const int sextet = Sextet(text[i + k]);
            if (sextet < 0)
                return std::nullopt;
            n |= static_cast<std::uint32_t>(sextet) << (18 - 6 * k);
        }
        // Bits below the last whole byte must be zero, so every text has one decoding.
        if ((padding == 1 && (n & 0xFF) != 0) || (padding == 2 && (n & 0xFFFF) != 0)) {
            // For example "TR==" gives n = 0x4D1000, whose low 16 bits are not zero, so only
            // "TQ==" stands for the byte 4D.
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<std::uint8_t>(n));
    }
    return bytes;
}

}  // namespace torvel::test
