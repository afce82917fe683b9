// Signs a PDF as a PDF, all but the CMS: the original bytes unchanged, then an incremental update
// with a signature field on the last page whose signature dictionary keeps room for a CMS over
// every byte but its own /Contents. The caller makes that CMS over Covered() and puts it in.
// The original is read in place and never copied here: the update is written beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "components/pdf/byte_pieces.h"
#include "components/pdf/error.h"
#include "components/pdf/pdf_document.h"

namespace torvel::pdf {

struct SignatureRequest {
    std::string signer;    // UTF-8, for /Name and the stamp
    std::time_t time = 0;  // written into /M (and the stamp)
    // A stamp in the last page's lower left corner with the signer's name and the time;
    // otherwise the signature field has no area.
    bool visible = false;
    std::size_t contents_room = 0;  // bytes kept for the DER CMS
};

struct PreparedSignature {
    // The signed PDF is `original` then `update`, its /Contents still zeros. Borrowed: the
    // caller keeps the original alive as long as this and what FinishSignature makes of it.
    std::span<const std::uint8_t> original;
    std::vector<std::uint8_t> update;
    // /Contents' hex string, angle brackets included, as offsets in the whole signed PDF.
    std::size_t gap_begin = 0;
    std::size_t gap_end = 0;
    std::size_t room = 0;
    // What an update after the signature needs of the signed PDF (its last section, /Size,
    // catalog and store; the other members still describe the original), so that the
    // signed PDF need not be read again (see MakeDssUpdate).
    PdfDocumentFacts signed_facts;

    // What the byte range covers, every byte but the gap, in the order a hash reads it: the
    // original, the update before the gap, the update after it.
    std::array<std::span<const std::uint8_t>, 3> Covered() const;
};

// Fails, with a message for the user, for a PDF that cannot be signed as a PDF (see
// ReadPdfDocument) and one too large for the byte range's fields or for the memory there is.
// Never throws.
Result<PreparedSignature> PrepareSignature(std::span<const std::uint8_t> pdf,
                                           const SignatureRequest& request);

// The signed PDF with `cms` in /Contents, as the original followed by the update; fails when
// the CMS is larger than the room kept.
Result<BytePieces> FinishSignature(PreparedSignature prepared, std::span<const std::uint8_t> cms);

}  // namespace torvel::pdf
