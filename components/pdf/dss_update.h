// Adds validation material to a signed PDF: an incremental update whose catalog points to a
// document security store (/DSS) holding certificates, OCSP responses and CRLs as streams, so
// that the signatures in the file can be checked after their certificates expire. The entries
// of an earlier store are kept, and a blob it already holds is not added again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "components/pdf/byte_pieces.h"
#include "components/pdf/error.h"
#include "components/pdf/pdf_document.h"

namespace torvel::pdf {

// DER blobs, each one stream in the store.
struct DssData {
    std::vector<std::vector<std::uint8_t>> certificates;
    std::vector<std::vector<std::uint8_t>> ocsp_responses;
    std::vector<std::vector<std::uint8_t>> crls;
};

// The bytes to append after `pdf`: a line end when it ends without one, the new streams, the
// store, the catalog and a cross-reference section of the kind the file's last one is. Fails,
// with a message for the user, for a PDF that cannot be updated (see ReadPdfDocument) and one
// with no object numbers left for the streams. Never throws.
Result<std::vector<std::uint8_t>> MakeDssUpdate(std::span<const std::uint8_t> pdf,
                                                const DssData& add);

// The same for a PDF just signed, as FinishSignature's pieces, from what PrepareSignature knew
// of it (PreparedSignature::signed_facts): the signed PDF is neither read again nor copied.
Result<std::vector<std::uint8_t>> MakeDssUpdate(const BytePieces& signed_pdf,
                                                const PdfDocumentFacts& signed_facts,
                                                const DssData& add);

}  // namespace torvel::pdf
