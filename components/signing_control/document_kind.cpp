/*
 * Sorts a document by its bytes alone and computes its checksum. KindOf looks for the PDF mark
 * first, then lets IsText decide whether the rest can be shown as text, and only then tells XML
 * from plain text.
 */
#include "components/signing_control/document_kind.h"

#include <openssl/evp.h>

#include <string_view>

namespace torvel::signing_control {
namespace {

// Valid UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF) without control
// characters other than tab, line feed, form feed and carriage return.
bool IsText(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\f' && lead != '\r') ||
                lead == 0x7F) {
                return false;
            }
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t value = 0;
        // C0 and C1 could only start overlong forms, and bytes from F5 up only values beyond
        // U+10FFFF, so neither is taken as a lead.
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
            return false;
        }
        // A sequence cut off by the end of the document is refused before its bytes are read.
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, the
            // euro sign.
            value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        // The least value that needs this many bytes. E0 80 80 decodes to 0, below 0x800, and is
        // refused as overlong.
        const std::uint32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace

DocumentKind KindOf(std::span<const std::uint8_t> document) {
    const std::string_view text(reinterpret_cast<const char*>(document.data()), document.size());
    // Comes before the text test, because a PDF may well hold binary data, and one of plain
    // characters would otherwise pass for text.
    if (text.substr(0, 1024).find("%PDF-") != std::string_view::npos)
        return DocumentKind::kPdf;
    if (document.empty() || !IsText(document))
        return DocumentKind::kOther;
    std::string_view body = text;
    // The mark is not among the blanks skipped below, so left in place it would hide the "<" of an
    // XML document.
    if (body.starts_with("\xEF\xBB\xBF"))
        body.remove_prefix(3);
    const auto first = body.find_first_not_of(" \t\r\n\f");
    // Text of nothing but blanks has no first character and stays kText.
    if (first != std::string_view::npos && body[first] == '<')
        return DocumentKind::kXml;
    return DocumentKind::kText;
}

std::string Sha256Hex(std::span<const std::uint8_t> document) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(document.data(), document.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAF becomes "af".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace torvel::signing_control
