/*
 * Reads a document into the form in which it is shown. ReadDocument inspects the bytes, names the
 * type, and then branches: a PDF is opened by ReadPdf and stays bound to the shared bytes, while
 * text and XML are made visible and cut by Pieces into strings of their own. Other kinds keep just
 * their facts and type. Running out of memory on the way is reported in the result instead of
 * thrown.
 */
#include "components/signing_control/document_reading.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QByteArray>
#include <QMimeDatabase>

#include <algorithm>
#include <new>

#include "components/pdf/visible_text.h"
#include "components/signing_control/pdf_signatures.h"
#include "components/signing_control/signing_texts.h"

namespace torvel::signing_control {
namespace {

// Borrows the bytes; for calls that only read them at once.
QByteArray BorrowByteArray(std::span<const std::uint8_t> bytes) {
    // No copy is made, so the array must not be used once the bytes are gone.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

// The longest piece of text inserted in one step.
constexpr qsizetype kPieceChars = 16384;

// The runs as pieces of at most kPieceChars, never splitting a surrogate pair.
std::shared_ptr<const std::vector<TextPiece>> Pieces(const pdf::VisibleText& visible) {
    auto pieces = std::make_shared<std::vector<TextPiece>>();
    for (const pdf::TextRun& run : visible.runs) {
        const QString text =
            QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size()));
        for (qsizetype at = 0; at < text.size();) {
            // Lengths here count UTF-16 units, not bytes or characters.
            qsizetype length = std::min(kPieceChars, text.size() - at);
            // If the cut would fall after the first half of a pair, the piece ends one unit
            // earlier, at 16383, and the pair opens the next one. The last piece needs no such
            // care, as nothing is cut there.
            if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
                --length;
            pieces->push_back({text.mid(at, length), run.mark});
            at += length;
        }
    }
    return pieces;
}

// Gives the description and the name of the media type together, in the shape "description
// (application/pdf)". The name alone is the fallback when the database does not know it.
QString TypeText(const pdf::DocumentFacts& facts, std::span<const std::uint8_t> document) {
    const QMimeDatabase database;
    const std::string_view media = pdf::MediaTypeOf(facts.kind);
    const QString name = QString::fromLatin1(media.data(), static_cast<qsizetype>(media.size()));
    // Without a media type for the kind, the database judges by the content.
    const QMimeType type = media.empty() ? database.mimeTypeForData(BorrowByteArray(document))
                                         : database.mimeTypeForName(name);
    if (!type.isValid())
        return name;
    return QStringLiteral("%1 (%2)").arg(type.comment(), type.name());
}

// Poppler's document over a device that reads the bytes in place (loadFromData would copy
// them), with the device and the bytes it borrows kept alive as long as the document.
struct InPlacePdf {
    // Declared first, so destroyed last: both the device and Poppler read from these bytes.
    std::shared_ptr<const DocumentBytes> bytes;
    QBuffer device;
    std::unique_ptr<Poppler::Document> document;  // declared last, so it goes first
};

// Fills in the PDF's part of the reading. On an early return the pages and the document are left
// unset, while the facts and type found before remain.
void ReadPdf(std::shared_ptr<const DocumentBytes> document, DocumentReading& reading) {
    // Allocated in its final place, because Poppler keeps the address of the device and reads
    // through it later, when pages are drawn.
    auto held = std::make_shared<InPlacePdf>();
    held->bytes = std::move(document);
    held->device.setData(BorrowByteArray(held->bytes->View()));
    if (!held->device.open(QIODevice::ReadOnly))
        return;
    held->document = Poppler::Document::load(&held->device);
    Poppler::Document* pdf = held->document.get();
    // A PDF that needs a password or has no pages is treated like one that cannot be opened.
    if (!pdf || pdf->isLocked() || pdf->numPages() == 0)
        return;
    pdf->setRenderHint(Poppler::Document::Antialiasing);
    pdf->setRenderHint(Poppler::Document::TextAntialiasing);
    reading.existing_signatures = ExistingSignaturesText(*pdf);
    reading.notes = SigningTexts::UnseenNotes(reading.facts.unseen);
    reading.pages = pdf->numPages();
    // Points at the Poppler document but shares ownership of the whole holder, so the device and
    // the bytes live until the last copy of this pointer is gone.
    reading.pdf = std::shared_ptr<Poppler::Document>(held, pdf);
}

}  // namespace

DocumentReading ReadDocument(std::shared_ptr<const DocumentBytes> shared) {
    DocumentReading reading;
    // Taken before shared is moved away below. The PDF branch no longer uses this view after the
    // move.
    const std::span<const std::uint8_t> document = shared->View();
    try {
        reading.facts = pdf::Inspect(document);
        reading.type = TypeText(reading.facts, document);
        if (reading.facts.kind == pdf::DocumentKind::kPdf) {
            ReadPdf(std::move(shared), reading);
        } else if (reading.facts.kind == pdf::DocumentKind::kText ||
                   reading.facts.kind == pdf::DocumentKind::kXml) {
            const pdf::VisibleText visible =
                pdf::MakeVisible({reinterpret_cast<const char*>(document.data()), document.size()});
            // The runs are converted into new strings, so the reading does not lean on the
            // document's bytes.
            reading.text = Pieces(visible);
            if (visible.marks > 0)
                reading.notes << SigningTexts::MarkedCharacters(visible.marks);
        }
    } catch (const std::bad_alloc&) {
        // A fresh result, so that nothing half read is passed on. Other exceptions go through to
        // the caller.
        return {.failed = true};
    }
    return reading;
}

}  // namespace torvel::signing_control
