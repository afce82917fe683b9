/*
 * Writes a signature dictionary before its final numbers exist. Zeros stand in for the byte range
 * and the signature, and their positions are read off the growing string, so that the values can
 * later be written over them without moving another byte. ByteRangeFields makes a text of exactly
 * the reserved length.
 */
#include "components/pdf/signature_dictionary.h"

#include <algorithm>
#include <cstdio>

#include "platform/utf8_reader.h"

namespace torvel::pdf {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex16(std::string& text, unsigned unit) {
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kHexDigits[(unit >> shift) & 0xF];
}

}  // namespace

std::string TextString(std::string_view utf8) {
    // Empty text passes and gives (). A tab or a line end does not, and takes the hex form like
    // any non-ASCII character: U+00E9 becomes <FEFF00E9>.
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (ascii) {
        std::string text = "(";
        for (const char c : utf8) {
            if (c == '(' || c == ')' || c == '\\')
                text += '\\';
            text += c;
        }
        return text + ")";
    }
    std::string text = "<FEFF";
    for (const char16_t unit : Utf8ToUtf16Lossy(utf8))
        AppendHex16(text, unit);
    return text + ">";
}

SignatureDictionary MakeSignatureDictionary(std::string_view signer, std::string_view pdf_date,
                                            std::size_t room) {
    SignatureDictionary dictionary;
    std::string& text = dictionary.text;
    text = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /Name " +
           TextString(signer) + " /M (" + std::string(pdf_date) + ") /ByteRange [0 ";
    dictionary.byte_range_at = text.size();
    const std::string field(kByteRangeDigits, '0');
    text += field + " " + field + " " + field + "] /Contents ";
    dictionary.contents_at = text.size();
    text += "<" + std::string(room * 2, '0') + ">";
    dictionary.contents_size = text.size() - dictionary.contents_at;
    text += " >>";
    return dictionary;
}

std::string ByteRangeFields(std::size_t gap_begin, std::size_t gap_end, std::size_t size) {
    // Checking the file size alone is enough while gap_begin <= gap_end <= size, as none of the
    // three numbers is then larger.
    if (std::to_string(size).size() > kByteRangeDigits)
        return {};
    // Three fields of 10, two spaces and the terminating zero: 33 bytes.
    char fields[3 * (kByteRangeDigits + 1)];
    const int width = static_cast<int>(kByteRangeDigits);
    std::snprintf(fields, sizeof fields, "%*zu %*zu %*zu", width, gap_begin, width, gap_end, width,
                  size - gap_end);
    return fields;
}

}  // namespace torvel::pdf
