// Writes an incremental update: new objects and new versions of existing ones to go after the
// original bytes, which stay as they are and are not copied, and a cross-reference section of
// the document's own kind that points back to the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "components/pdf/pdf_document.h"

namespace torvel::pdf {

struct PdfObject {
    PdfRef ref;
    std::string body;  // the object's value as PDF text, a stream with its dictionary
};

struct PdfUpdate {
    // What follows the original document: a line end when it ends without one, then the update.
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> offsets;  // where each object's body starts in `bytes`
    std::size_t section = 0;           // where its cross-reference section starts in the file
    int size = 0;                      // its /Size: the first object number it leaves free
};

// Writes `objects` and a cross-reference section: a table after a table, a stream after a
// stream, each with /Prev, /Root and the trailer's /Info and /ID. `size` is one more than the
// highest object number in use, `objects` included. The update follows a document of
// `original_size` bytes whose last byte is `last_byte`.
PdfUpdate AppendUpdate(std::size_t original_size, std::uint8_t last_byte,
                       const PdfDocumentFacts& facts, const std::vector<PdfObject>& objects,
                       int size);

inline PdfUpdate AppendUpdate(std::span<const std::uint8_t> original, const PdfDocumentFacts& facts,
                              const std::vector<PdfObject>& objects, int size) {
    return AppendUpdate(original.size(), original.empty() ? '\n' : original.back(), facts, objects,
                        size);
}

}  // namespace torvel::pdf
