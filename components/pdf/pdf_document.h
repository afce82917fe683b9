// What an incremental update of a PDF needs to know of the document, read with qpdf: its last
// cross-reference section, the trailer, and the objects a new signature field changes (the
// catalog, the interactive form and the last page), their entries kept as PDF text.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "components/pdf/error.h"

namespace torvel::pdf {

struct PdfRef {
    int number = 0;
    int generation = 0;
    std::string Text() const;  // "12 0 R"
};

// The entries of a dictionary as PDF text, "/Key value" each, without the ones an update
// writes anew.
using PdfEntries = std::vector<std::string>;

// Object numbers are ints here, as in qpdf: an update may add this many after the document's
// own.
constexpr int kMaxNewObjects = 8;

// The document security store a document already has: what a new one keeps of it.
struct DssFacts {
    PdfEntries others;  // entries besides /Certs, /OCSPs and /CRLs (such as /VRI)
    std::vector<std::string> certificates;  // the items of /Certs
    std::vector<std::string> ocsp_responses;
    std::vector<std::string> crls;
    // The raw data of its streams stored without a filter or in hexadecimal, to tell a blob
    // already there. Others are not decoded: a blob they hold may be added once more.
    std::set<std::string> blobs;
};

struct PdfDocumentFacts {
    std::size_t last_xref_offset = 0;  // where startxref points
    bool xref_stream = false;          // the last section is a cross-reference stream
    int size = 0;                      // the first object number that is free for new objects
    PdfRef root;
    std::string info;  // the trailer's /Info and /ID as PDF text, empty when absent
    std::string id;

    PdfEntries catalog;          // without /AcroForm
    PdfEntries catalog_but_dss;  // every entry but /DSS
    DssFacts dss;                // empty when the catalog has no /DSS
    // The interactive form: its own object, or a dictionary inside the catalog (or none yet).
    std::optional<PdfRef> form_object;
    PdfEntries form;                    // without /Fields and /SigFlags
    std::vector<std::string> fields;    // the items of /Fields
    std::set<std::string> field_names;  // their /T, UTF-8
    PdfRef last_page;
    PdfEntries last_page_entries;           // without /Annots
    std::vector<std::string> last_annots;   // the items of its /Annots
    std::array<double, 4> last_page_box{};  // its crop box (or media box): x0 y0 x1 y1
};

// Fails, with a message for the user, for a document that does not start with "%PDF-" or that
// qpdf cannot read without repairs, one whose cross-reference chain cannot be followed exactly
// or within its budget, one with no room for kMaxNewObjects more object numbers, an encrypted
// one, and one whose certification allows no further change. Never throws.
Result<PdfDocumentFacts> ReadPdfDocument(std::string_view pdf);

}  // namespace torvel::pdf
