// Signs a PDF as a PDF: the original bytes unchanged, then an incremental update with a
// signature field on the last page and a PAdES baseline signature (a detached CAdES SignedData)
// over every byte but the signature's own /Contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>

#include "components/pdf/pdf_document.h"
#include "components/signing_control/signed_data.h"

namespace torvel::signing_control {

struct PdfSignatureOptions {
    // A stamp in the last page's lower left corner with the signer's name and the time;
    // otherwise the signature field has no area.
    bool visible = false;
    std::time_t time = 0;  // written into /M (and the stamp)
    // Bytes kept in /Contents beyond what the certificate and the signer info need: room for
    // a time-stamp token. The CMS must still fit, or nothing is signed.
    std::size_t extra_room = 0;
};

// The signer's name (/Name and the stamp) is the certificate's common name, else its subject.
// The CMS carries the time-stamp token `timestamp` gives, if any. The result's body borrows
// `document`. With `signed_facts`, what an update after the signature needs of the signed PDF
// goes there, for pdf::MakeDssUpdate over the result's pieces.
pkcs11::Result<pdf::BytePieces> SignPdf(std::span<const std::uint8_t> document,
                                        std::span<const std::uint8_t> certificate,
                                        const PdfSignatureOptions& options,
                                        const DigestSigner& sign, const TimeStamper& timestamp = {},
                                        pdf::PdfDocumentFacts* signed_facts = nullptr);

}  // namespace torvel::signing_control
