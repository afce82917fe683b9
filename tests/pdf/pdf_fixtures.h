// Small PDFs written byte by byte for the PDF tests, each with one way of keeping its
// cross-references: a table, a stream, an update of its own; and the outside checks a
// recipient makes of a signed PDF (pdfsig, qpdf --check, openssl cms -verify).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace torvel::test {

using PdfBytes = std::vector<std::uint8_t>;

// Two pages in a nested page tree whose root holds the media box; a classic table.
PdfBytes ClassicPdf();
// The same with a cross-reference stream.
PdfBytes XrefStreamPdf();
// ClassicPdf followed by an update of its own that gives the last page new contents; `between`
// goes between the two revisions, where no reader looks, and `inside` into the update after its
// first object, where no section lists it.
PdfBytes UpdatedPdf(const std::string& between = "", const std::string& inside = "");
// About 130 KB with two cross-reference streams of /W [1 0 0] rows, each of which decodes to
// 64 MiB of in-use entries.
PdfBytes XrefRowsBomb();
// ClassicPdf whose interactive form is an object of its own, with no fields yet.
PdfBytes WithFormObject();
// ClassicPdf whose catalog has a document security store of another writer's: a /VRI entry
// and one certificate, `certificate`, in a compressed stream.
PdfBytes WithForeignDss(const std::string& certificate);
// ClassicPdf with a certification that allows no change (DocMDP, /P 1).
PdfBytes CertifiedPdf();
// `pdf` rewritten by qpdf with its objects in object streams, or encrypted (AES-256, empty
// user password).
PdfBytes WithObjectStreams(std::span<const std::uint8_t> pdf);
PdfBytes Encrypted(std::span<const std::uint8_t> pdf);
PdfBytes Linearized(std::span<const std::uint8_t> pdf);

struct PdfSignatureCheck {
    std::string pdfsig;  // pdfsig's report
    int signatures = 0;
    int valid = 0;                 // "Signature is Valid."
    bool last_covers_all = false;  // "Total document signed" for the last one
    bool structure_ok = false;     // qpdf --check without errors or warnings
    std::string qpdf;
    bool cms_verified = false;  // the last /Contents over its byte range
    std::string openssl;
    std::vector<std::uint8_t> cms;  // the last /Contents, trimmed to its DER
};

// The blobs of the document security store a reader finds from the trailer, decoded, each
// array in its order; empty arrays when there is no store.
struct DssContents {
    std::vector<PdfBytes> certificates;
    std::vector<PdfBytes> ocsp_responses;
    std::vector<PdfBytes> crls;
    std::string store;  // the store's dictionary as qpdf shows it
};
DssContents ReadDss(std::span<const std::uint8_t> pdf);

PdfSignatureCheck CheckSignedPdf(std::span<const std::uint8_t> pdf,
                                 std::span<const std::uint8_t> certificate);

}  // namespace torvel::test
