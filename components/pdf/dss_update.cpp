/*
 * Builds the bytes that add certificates, OCSP responses and CRLs to a PDF's security store. Both
 * MakeDssUpdate overloads end in Make, one after reading the PDF, the other with facts it is
 * handed. Make turns each new blob into a stream object through StreamFor, lists it after the kept
 * items, then writes the store and a catalog pointing to it, and passes the objects to
 * AppendUpdate. Object numbers are handed out in one rising sequence from facts.size.
 */
#include "components/pdf/dss_update.h"

#include <limits>
#include <new>
#include <set>
#include <string>
#include <string_view>

#include "components/pdf/as_text.h"
#include "components/pdf/pdf_document.h"
#include "components/pdf/pdf_update.h"

namespace torvel::pdf {
namespace {

constexpr char kTooLarge[] = "The PDF is too large to add validation data to";

// Borrows from the facts and the added data, so it must not outlive either.
struct StoreArray {
    const char* key;
    const std::vector<std::string>* kept;
    const std::vector<std::vector<std::uint8_t>>* added;
};

// A blob's stream: its bytes as they are, or as hexadecimal when they hold the word that ends
// a stream, which readers that skip to that word (ours among them) would take as the end.
std::string StreamFor(std::string_view data, std::string& written) {
    std::string dictionary = "<< ";
    if (data.find("endstream") == std::string_view::npos) {
        written = data;
    } else {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        written.clear();
        for (const char c : data) {
            written += kDigits[static_cast<unsigned char>(c) >> 4];
            written += kDigits[static_cast<unsigned char>(c) & 0xF];
        }
        // '>' marks the end of the hexadecimal data. Digits, A to F and '>' cannot spell
        // "endstream", so the word is gone from the stream.
        written += '>';
        dictionary += "/Filter /ASCIIHexDecode ";
    }
    // /Length counts the bytes as written, hexadecimal included, but not the line end before
    // "endstream".
    return dictionary + "/Length " + std::to_string(written.size()) + " >>\nstream\n" + written +
           "\nendstream";
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += item + " ";
    return text;
}

// The update after a document of `size` bytes ending in `last_byte`.
Result<std::vector<std::uint8_t>> Make(std::size_t size, std::uint8_t last_byte,
                                       const PdfDocumentFacts& facts, const DssData& add) {
    const StoreArray arrays[] = {
        {"/Certs", &facts.dss.certificates, &add.certificates},
        {"/OCSPs", &facts.dss.ocsp_responses, &add.ocsp_responses},
        {"/CRLs", &facts.dss.crls, &add.crls},
    };
    std::set<std::string> held = facts.dss.blobs;
    std::vector<PdfObject> objects;
    std::string store = "<< " + Join(facts.dss.others);
    // Numbers for the streams, the store and a cross-reference stream, counted wide.
    const long long needed = static_cast<long long>(add.certificates.size()) +
                             add.ocsp_responses.size() + add.crls.size() + 2;
    // With facts.size 40 and three blobs, needed is 5: 40 to 42 for the streams, 43 for the store,
    // 44 for a cross-reference stream. Blobs skipped later as duplicates are counted too, so this
    // is an upper bound.
    if (needed > std::numeric_limits<int>::max() - static_cast<long long>(facts.size))
        return Error{kTooLarge};
    int next = facts.size;
    for (const StoreArray& array : arrays) {
        std::vector<std::string> items = *array.kept;
        for (const std::vector<std::uint8_t>& blob : *array.added) {
            std::string written;
            std::string stream = StreamFor(AsText(blob), written);
            // Compares the stored form, as facts.dss.blobs does, so a blob kept in hexadecimal is
            // recognised too. Inserting also catches repeats within the added data, and skipping
            // before next++ leaves no gap in the numbers.
            if (!held.insert(std::move(written)).second)
                continue;
            const PdfRef ref{next++, 0};
            items.push_back(ref.Text());
            objects.push_back({ref, std::move(stream)});
        }
        if (!items.empty())
            store += std::string(array.key) + " [" + Join(items) + "] ";
    }
    const PdfRef store_ref{next++, 0};
    objects.push_back({store_ref, store + ">>"});
    // The catalog keeps its own number, so this newer definition replaces the earlier one. Its old
    // /DSS entry is left out of the copied ones, or the key would appear twice.
    objects.push_back(
        {facts.root, "<< " + Join(facts.catalog_but_dss) + "/DSS " + store_ref.Text() + " >>"});
    return std::move(AppendUpdate(size, last_byte, facts, objects, next).bytes);
}

}  // namespace

Result<std::vector<std::uint8_t>> MakeDssUpdate(std::span<const std::uint8_t> pdf,
                                                const DssData& add) {
    try {
        auto read = ReadPdfDocument(AsText(pdf));
        if (!read.Ok())
            return read.error();
        return Make(pdf.size(), pdf.empty() ? '\n' : pdf.back(), *read, add);
    } catch (const std::bad_alloc&) {
        return Error{kTooLarge};
    }
}

Result<std::vector<std::uint8_t>> MakeDssUpdate(const BytePieces& signed_pdf,
                                                const PdfDocumentFacts& signed_facts,
                                                const DssData& add) {
    // The last byte of the whole lies in the last piece that is not empty.
    const std::span<const std::uint8_t> last =
        !signed_pdf.tail.empty()   ? std::span<const std::uint8_t>(signed_pdf.tail)
        : !signed_pdf.body.empty() ? signed_pdf.body
                                   : std::span<const std::uint8_t>(signed_pdf.head);
    try {
        return Make(signed_pdf.Size(), last.empty() ? '\n' : last.back(), signed_facts, add);
    } catch (const std::bad_alloc&) {
        return Error{kTooLarge};
    }
}

}  // namespace torvel::pdf
