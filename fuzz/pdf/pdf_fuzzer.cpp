// The PDF path over whatever a page sends: what the document is and which of its bytes a reader
// leaves out, then the whole signature update with a stand-in for the CMS. Whatever PDF can be
// signed gives a signed PDF whose new revision is the end of the chain, that hides no more
// inside its revisions, and that reads back; and so does the same PDF with a document security
// store added after the signature.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "components/pdf/as_text.h"
#include "components/pdf/document_kind.h"
#include "components/pdf/dss_update.h"
#include "components/pdf/pdf_document.h"
#include "components/pdf/signature_update.h"
#include "components/pdf/unseen_bytes.h"
#include "components/pdf/visible_text.h"

namespace {

namespace pdf = torvel::pdf;

// A name with everything a signature dictionary must keep apart from its own keys.
constexpr char kSigner[] = "Fuzz (signer) /Contents <00> /ByteRange [0 \\ \xC3\xA9\xE7\xBD\xB2";
constexpr std::size_t kRoom = 96;

// Validation data with a blob that holds the word that ends a stream.
const pdf::DssData kValidationData = {
    {{'0', '\n', 'e', 'n', 'd', 's', 't', 'r', 'e', 'a', 'm'}}, {{'o', 'c', 's', 'p'}}, {}};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> document(data, size);
    const pdf::DocumentFacts facts = pdf::Inspect(document);
    if (facts.kind == pdf::DocumentKind::kText || facts.kind == pdf::DocumentKind::kXml)
        pdf::MakeVisible({reinterpret_cast<const char*>(data), size});
    Check(facts.unseen.after_end + facts.unseen.between_revisions + facts.unseen.inside_revisions <=
          size);

    auto prepared = pdf::PrepareSignature(
        document,
        {.signer = kSigner, .time = 0, .visible = (size & 1) != 0, .contents_room = kRoom});
    if (!prepared.Ok())
        return 0;
    const auto& update = prepared->update;
    Check(prepared->original.data() == data && prepared->original.size() == size);
    Check(!update.empty() && prepared->gap_begin >= size &&
          prepared->gap_end <= size + update.size());
    Check(update[prepared->gap_begin - size] == '<' && update[prepared->gap_end - 1 - size] == '>');

    // The stand-in CMS: the first bytes the byte range covers after the original.
    const auto covered = prepared->Covered();
    const std::span<const std::uint8_t> cms = covered[1].first(std::min(covered[1].size(), kRoom));
    const pdf::PdfDocumentFacts signed_facts = prepared->signed_facts;
    auto signed_pdf = pdf::FinishSignature(std::move(prepared.value()), cms);
    Check(signed_pdf.Ok());

    const std::vector<std::uint8_t> joined = signed_pdf->Joined();
    const pdf::UnseenBytes unseen = pdf::CountUnseenBytes(joined);
    Check(unseen.followed && unseen.end_marker && unseen.after_end == 0 && !unseen.points_back);
    // The update hides nothing inside the revisions it follows.
    Check(unseen.inside_revisions == facts.unseen.inside_revisions);
    Check(pdf::ReadPdfDocument(pdf::AsText(joined)).Ok());

    // The store read from the signed PDF, and the same from what signing knew of it.
    auto read_store = pdf::MakeDssUpdate(joined, kValidationData);
    auto known_store = pdf::MakeDssUpdate(*signed_pdf, signed_facts, kValidationData);
    Check(read_store.Ok() && known_store.Ok());
    for (const std::vector<std::uint8_t>* store : {&*read_store, &*known_store}) {
        std::vector<std::uint8_t> long_term = joined;
        long_term.insert(long_term.end(), store->begin(), store->end());
        const pdf::UnseenBytes after_store = pdf::CountUnseenBytes(long_term);
        Check(after_store.followed && after_store.after_end == 0 && !after_store.points_back);
        Check(after_store.inside_revisions == facts.unseen.inside_revisions);
        const auto reread = pdf::ReadPdfDocument(pdf::AsText(long_term));
        Check(reread.Ok() && reread->dss.blobs.contains("ocsp"));
    }
    return 0;
}
