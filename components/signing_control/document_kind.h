// How the control shows a document: PDF as pages, text and XML as text, anything else by its
// type, size and SHA-256.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace torvel::signing_control {

enum class DocumentKind { kPdf, kXml, kText, kOther };

// PDF: "%PDF-" within the first 1024 bytes. Text: valid UTF-8 (a byte-order mark allowed)
// without control characters other than tab, line feed, form feed and carriage return; XML is
// such text that starts with "<" after any blanks. Everything else, and the empty document,
// is kOther.
DocumentKind KindOf(std::span<const std::uint8_t> document);

// Lower-case hex.
std::string Sha256Hex(std::span<const std::uint8_t> document);

}  // namespace torvel::signing_control
