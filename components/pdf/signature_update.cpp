/*
 * Prepares a PDF signature in two steps around a CMS made elsewhere. Prepare reads the document's
 * facts, builds the new and changed objects, has AppendUpdate lay them out, and then fills in the
 * byte range, which depends on the finished length. The caller signs the spans from Covered, and
 * FinishSignature writes the CMS over the zeros. Between the steps the update must keep its length
 * and its bytes, because the byte range and the signature depend on both.
 */
#include "components/pdf/signature_update.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <set>
#include <string_view>

#include "components/pdf/as_text.h"
#include "components/pdf/pdf_document.h"
#include "components/pdf/pdf_update.h"
#include "components/pdf/signature_dictionary.h"

namespace torvel::pdf {
namespace {

// Annotation flags: print (4) and locked (128).
constexpr int kWidgetFlags = 132;
// The stamp: its size and distance from the page's lower left corner, in points.
constexpr double kStampWidth = 220;
constexpr double kStampHeight = 40;
constexpr double kStampMargin = 36;
constexpr std::size_t kStampNameLength = 40;
constexpr char kTooLarge[] = "The PDF is too large to sign";

// Leaves a space after the last item too, so callers can append the next key or reference
// directly; an empty list adds nothing.
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += item + " ";
    return text;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A literal string in WinAnsiEncoding for the stamp's standard font: characters beyond
// Latin-1 become '?'.
std::string StampText(std::string_view utf8) {
    std::string text = "(";
    std::size_t count = 0;
    // The limit counts characters shown, not bytes or added backslashes, so a cut cannot split a
    // character or an escape. "Signed by " uses up 10 of the 40.
    for (std::size_t i = 0; i < utf8.size() && count < kStampNameLength; ++count) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        unsigned value = lead;
        std::size_t length = 1;
        if (lead >= 0xC0 && lead < 0xE0)
            length = 2, value = lead & 0x1F;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3, value = lead & 0x0F;
        else if (lead >= 0xF0)
            length = 4, value = lead & 0x07;
        // For the bytes C3 A9 the lead leaves 3, and (3 << 6) | 0x29 is 0xE9. The bound on i + k
        // keeps a sequence cut off at the end of the text from being read past it.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        // In these two ranges WinAnsiEncoding agrees with Latin-1, so the code point serves as the
        // byte. The range between them differs and is replaced.
        const bool shown = (value >= 0x20 && value < 0x7F) || (value >= 0xA0 && value <= 0xFF);
        const char c = shown ? static_cast<char>(value) : '?';
        if (c == '(' || c == ')' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + ")";
}

// The stamp's appearance: a frame, the signer's name and the time in Helvetica.
std::string StampAppearance(const std::string& signer, const std::string& time) {
    // The frame is inset by half its line width, so the stroke from 0 to 220 stays within /BBox
    // and is not clipped. The baselines lie at 40 - 15 = 25 and 25 - 13 = 12.
    const std::string content =
        "q 0.2 0.2 0.6 RG 1 w 0.5 0.5 " + Number(kStampWidth - 1) + " " + Number(kStampHeight - 1) +
        " re S Q\nBT 0 g /Helv 9 Tf 6 " + Number(kStampHeight - 15) + " Td " +
        StampText("Signed by " + signer) + " Tj 0 -13 Td " + StampText(time) + " Tj ET";
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 " + Number(kStampWidth) + " " +
           Number(kStampHeight) +
           "] /Resources << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
           "/Encoding /WinAnsiEncoding >> >> >> /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Takes the lowest free number: with Signature1 and Signature3 taken, the result is Signature2.
std::string FieldName(const std::set<std::string>& taken) {
    for (int i = 1;; ++i) {
        std::string name = "Signature" + std::to_string(i);
        if (!taken.contains(name))
            return name;
    }
}

// Replaces bytes in place and does not grow the vector, so the offsets already written stay valid.
// The caller must make sure that `text` fits after `at`.
void Overwrite(std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

Result<PreparedSignature> Prepare(std::span<const std::uint8_t> pdf,
                                  const SignatureRequest& request) {
    auto read = ReadPdfDocument(AsText(pdf));
    if (!read.Ok())
        return read.error();
    const PdfDocumentFacts& facts = *read;
    // The time is broken down in UTC, which is what lets the date end in the fixed offset +00'00'.
    std::tm utc{};
    gmtime_r(&request.time, &utc);
    char pdf_date[32];
    char shown_date[32];
    std::strftime(pdf_date, sizeof pdf_date, "D:%Y%m%d%H%M%S+00'00'", &utc);
    std::strftime(shown_date, sizeof shown_date, "%Y-%m-%d %H:%M:%S UTC", &utc);

    const SignatureDictionary dictionary =
        MakeSignatureDictionary(request.signer, pdf_date, request.contents_room);
    std::vector<PdfObject> objects;
    // facts.size is the first unused number. With 12, the signature is 12, the widget 13 and a
    // visible stamp 14, which leaves `size` at 15.
    const PdfRef signature{facts.size, 0};
    const PdfRef widget{facts.size + 1, 0};
    int size = facts.size + 2;
    // The update writes the signature dictionary first.
    objects.push_back({signature, dictionary.text});

    std::string area = "[0 0 0 0]";
    std::string appearance;
    if (request.visible) {
        const auto& box = facts.last_page_box;
        // A small page gets a smaller margin: a box 612 wide gives min(36, 153) = 36, one 100 wide
        // gives 25. The stamp itself keeps its size.
        const double x = box[0] + std::min(kStampMargin, (box[2] - box[0]) / 4);
        const double y = box[1] + std::min(kStampMargin, (box[3] - box[1]) / 4);
        area = "[" + Number(x) + " " + Number(y) + " " + Number(x + kStampWidth) + " " +
               Number(y + kStampHeight) + "]";
        const PdfRef stamp{size++, 0};
        appearance = " /AP << /N " + stamp.Text() + " >>";
        objects.push_back({stamp, StampAppearance(request.signer, shown_date)});
    }
    objects.push_back({widget, "<< /Type /Annot /Subtype /Widget /FT /Sig /T " +
                                   TextString(FieldName(facts.field_names)) + " /V " +
                                   signature.Text() + " /P " + facts.last_page.Text() + " /Rect " +
                                   area + " /F " + std::to_string(kWidgetFlags) + appearance +
                                   " >>"});

    const std::string form = "<< " + Join(facts.form) + "/Fields [" + Join(facts.fields) +
                             widget.Text() + "] /SigFlags 3 >>";
    PdfDocumentFacts signed_facts = facts;
    // A form that is its own object is replaced under its old number and the catalog stays as it
    // is. Otherwise the catalog is rewritten with the form inside it.
    if (facts.form_object) {
        objects.push_back({*facts.form_object, form});
    } else {
        objects.push_back({facts.root, "<< " + Join(facts.catalog) + "/AcroForm " + form + " >>"});
        // Keeps the facts in step with the catalog just written: the old form entry goes first, so
        // that a later update does not write /AcroForm twice.
        std::erase_if(signed_facts.catalog_but_dss,
                      [](const std::string& entry) { return entry.starts_with("/AcroForm "); });
        signed_facts.catalog_but_dss.push_back("/AcroForm " + form);
    }
    objects.push_back({facts.last_page, "<< " + Join(facts.last_page_entries) + "/Annots [" +
                                            Join(facts.last_annots) + widget.Text() + "] >>"});

    PdfUpdate update = AppendUpdate(pdf, facts, objects, size);
    PreparedSignature prepared;
    prepared.original = pdf;
    prepared.room = request.contents_room;
    // offsets.front() belongs to the signature only because that object was pushed first. For a
    // 10000-byte original without a final line end and signature number 12, the body starts at 1 +
    // 9 = 10 in the update; with contents_at 200 the gap begins at 10210.
    prepared.gap_begin = pdf.size() + update.offsets.front() + dictionary.contents_at;
    prepared.gap_end = prepared.gap_begin + dictionary.contents_size;
    // Has to follow AppendUpdate, since the last field counts everything up to the end of the
    // update. Writing the fields afterwards changes no length.
    const std::string fields =
        ByteRangeFields(prepared.gap_begin, prepared.gap_end, pdf.size() + update.bytes.size());
    if (fields.empty())
        return Error{kTooLarge};
    Overwrite(update.bytes, update.offsets.front() + dictionary.byte_range_at, fields);
    prepared.update = std::move(update.bytes);
    // An update after this one must point its /Prev here and number its objects from here.
    // update.size already counts a cross-reference stream.
    signed_facts.last_xref_offset = update.section;
    signed_facts.size = update.size;
    prepared.signed_facts = std::move(signed_facts);
    return prepared;
}

}  // namespace

// The gap offsets count from the start of the signed PDF, so the original's size is taken off to
// index the update. The spans borrow from both and hold only while `update` is neither changed nor
// destroyed.
std::array<std::span<const std::uint8_t>, 3> PreparedSignature::Covered() const {
    const std::span<const std::uint8_t> added(update);
    return {original, added.first(gap_begin - original.size()),
            added.subspan(gap_end - original.size())};
}

Result<PreparedSignature> PrepareSignature(std::span<const std::uint8_t> pdf,
                                           const SignatureRequest& request) {
    try {
        return Prepare(pdf, request);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like a file too large for the byte range, so the
        // caller handles a single kind of failure.
        return Error{kTooLarge};
    }
}

Result<BytePieces> FinishSignature(PreparedSignature prepared, std::span<const std::uint8_t> cms) {
    if (cms.size() > prepared.room)
        return Error{"The signature is larger than the room kept for it in the PDF"};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : cms) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    // The 1 steps over the "<". A CMS shorter than the room leaves the remaining zeros in place,
    // so the closing ">" and all that follows keep their offsets.
    Overwrite(prepared.update, prepared.gap_begin - prepared.original.size() + 1, hex);
    return BytePieces{.body = prepared.original, .tail = std::move(prepared.update)};
}

}  // namespace torvel::pdf
