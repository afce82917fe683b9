// What a document is: the kind the control draws it as, and its SHA-256.
#include <gtest/gtest.h>

#include <string>

#include "components/pdf/document_kind.h"

namespace torvel::pdf {
namespace {

// The rows fix the order of the rules. `%PDF-` counts only at the very first byte, so a byte-order
// mark before it makes the document text; XML may follow a byte-order mark and white space. Text
// must be valid UTF-8 with no control characters such as NUL or escape, though tab, line ends and
// form feed pass.
TEST(DocumentKind, ChoosesTheView) {
    // A std::string keeps its length, so the row with a NUL inside is tested with all 10 bytes and
    // not cut to 3.
    struct Case {
        std::string document;
        DocumentKind kind;
    };
    const Case cases[] = {
        {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", DocumentKind::kPdf},
        {"%PDF-", DocumentKind::kPdf},
        // A PDF reader looks for the header in the first 1024 bytes; the control does not.
        {std::string(100, ' ') + "%PDF-1.4", DocumentKind::kText},
        {"\xEF\xBB\xBF%PDF-1.4", DocumentKind::kText},
        {"<?xml version=\"1.0\"?><!--\n%PDF-1.4\n%%EOF\n--><order/>", DocumentKind::kXml},
        {"\n%PDF-1.4\n\x01", DocumentKind::kOther},
        {"<?xml version=\"1.0\"?><a/>", DocumentKind::kXml},
        {"\xEF\xBB\xBF\n  <root>\xC3\xA9</root>", DocumentKind::kXml},
        {"Plain text\r\n\twith \xE2\x82\xAC and \xF0\x9F\x98\x80\f", DocumentKind::kText},
        {"", DocumentKind::kOther},
        {std::string("nul\0inside", 10), DocumentKind::kOther},
        {"escape \x1B", DocumentKind::kOther},
        {"latin-1 \xE9t\xE9", DocumentKind::kOther},
        {"overlong \xC0\xAF", DocumentKind::kOther},
        {"surrogate \xED\xA0\x80", DocumentKind::kOther},
        {"cut \xE2\x82", DocumentKind::kOther},
        {"\x89PNG\r\n\x1A\n", DocumentKind::kOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.document.data());
        EXPECT_EQ(KindOf({bytes, c.document.size()}), c.kind);
    }
}

// The well-known SHA-256 example for "abc", expected as 64 lower-case digits.
TEST(DocumentKind, Sha256InHex) {
    const std::string abc = "abc";
    EXPECT_EQ(Sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace torvel::pdf
