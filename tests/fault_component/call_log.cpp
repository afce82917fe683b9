/*
 * Appends lines to a log file and turns BSTR and VARIANT values into short one-line text. Quotes,
 * control characters and lone surrogates are escaped, so a value cannot break its line; arrays are
 * described by their element count, not their contents.
 */
#include "tests/fault_component/call_log.h"

#include <cstdio>

#include "platform/text.h"

namespace torvel::fault {

void CallLog::Write(std::string_view line) const {
    if (path_.empty())
        return;
    // Opened and closed for each line, so what was written survives if the process dies later.
    std::FILE* file = std::fopen(path_.c_str(), "ab");
    if (!file)
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

std::string QuoteText(BSTR text) {
    // Without quotes, to differ from the text "null" and from an empty string.
    if (!text)
        return "null";
    return QuoteText(
        std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text)));
}

std::string QuoteText(std::u16string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool paired =
            high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (paired) {
            out += WideToAnsi(text.substr(i, 2));
            ++i;
        } else if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xF];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += WideToAnsi(text.substr(i, 1));
        }
    }
    out += '"';
    return out;
}

std::string DescribeVariant(const VARIANT& value) {
    if (value.vt == VT_EMPTY)
        return "empty";
    if (value.vt == VT_I4)
        return "I4:" + std::to_string(value.lVal);
    if ((value.vt & VT_ARRAY) && value.parray && SafeArrayGetDim(value.parray) == 1) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(value.parray, 1, &lower);
        SafeArrayGetUBound(value.parray, 1, &upper);
        // Both bounds are inclusive: 0 to 31 gives 32, 0 to -1 gives 0. The 64-bit sum cannot
        // overflow.
        const auto count = std::to_string(std::int64_t{upper} - lower + 1);
        if (value.vt == (VT_ARRAY | VT_UI1))
            return "bytes:" + count;
        if (value.vt == (VT_ARRAY | VT_I4))
            return "I4[]:" + count;
    }
    char text[16];
    std::snprintf(text, sizeof text, "vt:0x%04x", static_cast<unsigned>(value.vt));
    return text;
}

}  // namespace torvel::fault
