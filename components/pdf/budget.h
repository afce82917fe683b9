// How much work the PDF library does for one document, in proportion to its size: a hostile
// file of a few kilobytes must not make it decode gigabytes or keep millions of entries. A
// document beyond its budget is refused as damaged. The work is bounded by amounts rather than
// by a clock, so the same document gets the same answer on a busy machine.
#pragma once

#include <cstddef>

namespace torvel::pdf {

// Cross-reference entries read over the whole chain (tables and streams, free ones included).
// A table takes 20 bytes per entry; a compressed stream may list several objects per byte,
// and an update may list every object again.
constexpr std::size_t kEntriesPerDocumentByte = 4;
constexpr std::size_t kEntriesAllowance = std::size_t{1} << 16;
// Bytes of cross-reference streams decoded over the whole chain.
constexpr std::size_t kDecodedPerDocumentByte = 16;
constexpr std::size_t kDecodedAllowance = std::size_t{1} << 20;

struct Budget {
    std::size_t entries = 0;
    std::size_t decoded_bytes = 0;
};

constexpr Budget BudgetFor(std::size_t document_size) {
    return {kEntriesPerDocumentByte * document_size + kEntriesAllowance,
            kDecodedPerDocumentByte * document_size + kDecodedAllowance};
}

}  // namespace torvel::pdf
