#include "components/signing_control/pdf_signature.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "components/signing_control/certificate_facts.h"
#include "components/signing_control/pdf_document.h"
#include "components/signing_control/pdf_update.h"

namespace torvel::signing_control {
namespace {

// Room for the CMS beyond the certificate it carries: signed attributes, the signature and
// the names around them.
constexpr std::size_t kContentsSpare = 4096;
// Each /ByteRange number is written into a field this wide, filled once the offsets are known.
constexpr std::size_t kRangeDigits = 10;
constexpr std::string_view kRangeStart = "/ByteRange [0 ";
constexpr std::string_view kContentsKey = "/Contents ";
// Annotation flags: print (4) and locked (128).
constexpr int kWidgetFlags = 132;
// The stamp: its size and distance from the page's lower left corner, in points.
constexpr double kStampWidth = 220;
constexpr double kStampHeight = 40;
constexpr double kStampMargin = 36;
constexpr std::size_t kStampNameLength = 40;

pkcs11::Error Failure(std::string message) {
    return {pkcs11::ErrorKind::kInvalidArgument, CKR_OK, std::move(message)};
}

std::string TextString(const std::string& utf8) {
    return QPDFObjectHandle::newUnicodeString(utf8).unparse();
}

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
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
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

std::string SignerName(std::span<const std::uint8_t> certificate) {
    const auto facts = FactsOf(certificate);
    if (!facts)
        return {};
    return facts->common_name.empty() ? facts->subject : facts->common_name;
}

std::string FieldName(const std::set<std::string>& taken) {
    for (int i = 1;; ++i) {
        std::string name = "Signature" + std::to_string(i);
        if (!taken.contains(name))
            return name;
    }
}

void Overwrite(std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

pkcs11::Result<Bytes> SignPdf(std::span<const std::uint8_t> pdf,
                              std::span<const std::uint8_t> certificate,
                              const PdfSignatureOptions& options, const DigestSigner& sign) {
    auto read = ReadPdfDocument(pdf);
    if (!read.Ok())
        return read.error();
    const PdfDocumentFacts& facts = *read;
    const std::string signer = SignerName(certificate);
    std::tm utc{};
    gmtime_r(&options.time, &utc);
    char pdf_date[32];
    char shown_date[32];
    std::strftime(pdf_date, sizeof pdf_date, "D:%Y%m%d%H%M%S+00'00'", &utc);
    std::strftime(shown_date, sizeof shown_date, "%Y-%m-%d %H:%M:%S UTC", &utc);

    const std::size_t reserved = certificate.size() + kContentsSpare;
    const std::string range_field(kRangeDigits, '0');
    std::vector<PdfObject> objects;
    const PdfRef signature{facts.size, 0};
    const PdfRef widget{facts.size + 1, 0};
    int size = facts.size + 2;
    objects.push_back(
        {signature, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /Name " +
                        TextString(signer) + " /M (" + pdf_date + ") " + std::string(kRangeStart) +
                        range_field + " " + range_field + " " + range_field + "] " +
                        std::string(kContentsKey) + "<" + std::string(reserved * 2, '0') + "> >>"});

    std::string area = "[0 0 0 0]";
    std::string appearance;
    if (options.visible) {
        const auto& box = facts.last_page_box;
        const double x = box[0] + std::min(kStampMargin, (box[2] - box[0]) / 4);
        const double y = box[1] + std::min(kStampMargin, (box[3] - box[1]) / 4);
        area = "[" + Number(x) + " " + Number(y) + " " + Number(x + kStampWidth) + " " +
               Number(y + kStampHeight) + "]";
        const PdfRef stamp{size++, 0};
        appearance = " /AP << /N " + stamp.Text() + " >>";
        objects.push_back({stamp, StampAppearance(signer, shown_date)});
    }
    objects.push_back({widget, "<< /Type /Annot /Subtype /Widget /FT /Sig /T " +
                                   TextString(FieldName(facts.field_names)) + " /V " +
                                   signature.Text() + " /P " + facts.last_page.Text() + " /Rect " +
                                   area + " /F " + std::to_string(kWidgetFlags) + appearance +
                                   " >>"});

    const std::string form = "<< " + Join(facts.form) + "/Fields [" + Join(facts.fields) +
                             widget.Text() + "] /SigFlags 3 >>";
    if (facts.form_object)
        objects.push_back({*facts.form_object, form});
    else
        objects.push_back({facts.root, "<< " + Join(facts.catalog) + "/AcroForm " + form + " >>"});
    objects.push_back({facts.last_page, "<< " + Join(facts.last_page_entries) + "/Annots [" +
                                            Join(facts.last_annots) + widget.Text() + "] >>"});

    PdfUpdate update = AppendUpdate(pdf, facts, objects, size);
    std::vector<std::uint8_t>& out = update.bytes;
    if (std::to_string(out.size()).size() > kRangeDigits)
        return Failure("The PDF is too large to sign");

    // The byte range leaves out /Contents' hex string, angle brackets included.
    const std::string_view body(reinterpret_cast<const char*>(out.data()) + update.offsets[0],
                                out.size() - update.offsets[0]);
    const std::size_t range_at = update.offsets[0] + body.find(kRangeStart) + kRangeStart.size();
    const std::size_t gap_begin = update.offsets[0] + body.find(kContentsKey) + kContentsKey.size();
    const std::size_t gap_end = gap_begin + reserved * 2 + 2;
    char range[3 * (kRangeDigits + 1)];
    const int width = static_cast<int>(kRangeDigits);
    std::snprintf(range, sizeof range, "%*zu %*zu %*zu", width, gap_begin, width, gap_end, width,
                  out.size() - gap_end);
    Overwrite(out, range_at, range);

    Bytes covered(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(gap_begin));
    covered.insert(covered.end(), out.begin() + static_cast<std::ptrdiff_t>(gap_end), out.end());
    auto cms = MakePadesSignedData(covered, certificate, sign);
    if (!cms.Ok())
        return cms.error();
    if (cms->size() > reserved)
        return Failure("The signature is larger than the room kept for it in the PDF");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : *cms) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    Overwrite(out, gap_begin + 1, hex);
    return std::move(out);
}

}  // namespace torvel::signing_control
