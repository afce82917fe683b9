/*
 * Classifies a document from its bytes alone and gathers the facts shown about it. Inspect ties
 * the rest together: it runs KindOf, records the size and digest, and has the unseen bytes counted
 * when the kind came out as PDF. The functions share no state.
 */
#include "components/pdf/document_kind.h"

#include <openssl/evp.h>

#include "components/pdf/as_text.h"
#include "platform/utf8_reader.h"

namespace torvel::pdf {
namespace {

constexpr std::string_view kPdfHeader = "%PDF-";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Valid UTF-8 without control characters other than tab, line feed, form feed and carriage
// return.
bool IsText(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const auto c = NextCodePoint(text, position);
        if (!c)
            return false;
        if ((*c < 0x20 && *c != '\t' && *c != '\n' && *c != '\f' && *c != '\r') || *c == 0x7F)
            return false;
    }
    return true;
}

}  // namespace

DocumentKind KindOf(std::span<const std::uint8_t> document) {
    const std::string_view text = AsText(document);
    // Tested before the text check because a PDF may hold binary data, which IsText would reject
    // and so turn into kOther.
    if (text.starts_with(kPdfHeader))
        return DocumentKind::kPdf;
    // The empty document needs its own test: IsText finds nothing wrong in zero bytes and would
    // let it pass as text.
    if (document.empty() || !IsText(text))
        return DocumentKind::kOther;
    std::string_view body = text;
    if (body.starts_with(kByteOrderMark))
        body.remove_prefix(kByteOrderMark.size());
    // A document of blanks alone gives npos and stays kText; in "\n <a/>" the first other
    // character is '<' at index 2, so it is kXml.
    const auto first = body.find_first_not_of(" \t\r\n\f");
    if (first != std::string_view::npos && body[first] == '<')
        return DocumentKind::kXml;
    return DocumentKind::kText;
}

std::string_view MediaTypeOf(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::kPdf:
            return "application/pdf";
        case DocumentKind::kXml:
            return "application/xml";
        case DocumentKind::kText:
            return "text/plain";
        case DocumentKind::kOther:
            break;
    }
    return {};
}

std::string Sha256Hex(std::span<const std::uint8_t> document) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(document.data(), document.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x3C becomes "3c".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

DocumentFacts Inspect(std::span<const std::uint8_t> document) {
    DocumentFacts facts;
    facts.kind = KindOf(document);
    facts.size = document.size();
    facts.sha256 = Sha256Hex(document);
    if (facts.kind == DocumentKind::kPdf)
        facts.unseen = CountUnseenBytes(document);
    return facts;
}

}  // namespace torvel::pdf
