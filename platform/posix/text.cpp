// The ANSI code page on POSIX is UTF-8. Malformed input becomes U+FFFD, as the platform's
// conversions do without flags.
#include "platform/text.h"

#include "platform/ascii.h"
#include "platform/utf8.h"
#include "platform/utf8_reader.h"

namespace torvel {

std::u16string AnsiToWide(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // ASCII, the whole of base64 text, converts byte for byte.
    std::u16string out(text.size(), u'\0');
    out.resize(WidenAsciiPrefix(text, out.data()));
    AppendUtf16Lossy(out, text.substr(out.size()));
    return out;
}

std::string WideToAnsi(std::u16string_view text) {
    text = text.substr(0, LengthToFirstZero(text));
    std::string out(text.size(), '\0');
    out.resize(NarrowAsciiPrefix(text, out.data()));
    AppendUtf8Lossy(out, text.substr(out.size()));
    return out;
}

}  // namespace torvel
