// What a document is, before anything draws it: the kind the control draws it as, the facts the
// dialog always shows (type, size, SHA-256), and what a PDF viewer would leave out of view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "components/pdf/unseen_bytes.h"

namespace torvel::pdf {

enum class DocumentKind { kPdf, kXml, kText, kOther };

// PDF: starts with "%PDF-" (a PDF reader would also find the header further in, so a document
// of another kind could carry a PDF to show in its place). Text: valid UTF-8 (a byte-order mark
// allowed) without control characters other than tab, line feed, form feed and carriage
// return; XML is such text that starts with "<" after any blanks. Everything else, and the
// empty document, is kOther.
DocumentKind KindOf(std::span<const std::uint8_t> document);

// The media type of the kinds the control draws; empty for kOther.
std::string_view MediaTypeOf(DocumentKind kind);

// Lower-case hex.
std::string Sha256Hex(std::span<const std::uint8_t> document);

struct DocumentFacts {
    DocumentKind kind = DocumentKind::kOther;
    std::size_t size = 0;
    std::string sha256;
    UnseenBytes unseen;  // PDF only
};

DocumentFacts Inspect(std::span<const std::uint8_t> document);

}  // namespace torvel::pdf
