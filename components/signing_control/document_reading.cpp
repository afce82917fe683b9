#include "components/signing_control/document_reading.h"

#include <poppler-qt6.h>

#include <QByteArray>
#include <QMimeDatabase>

#include <new>

#include "components/signing_control/pdf_signatures.h"
#include "components/signing_control/signing_texts.h"

namespace torvel::signing_control {
namespace {

// Borrows the bytes; for calls that only read them at once.
QByteArray BorrowByteArray(const Bytes& bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

QString TypeText(const pdf::DocumentFacts& facts, const Bytes& document) {
    const QMimeDatabase database;
    const std::string_view media = pdf::MediaTypeOf(facts.kind);
    const QString name = QString::fromLatin1(media.data(), static_cast<qsizetype>(media.size()));
    const QMimeType type = media.empty() ? database.mimeTypeForData(BorrowByteArray(document))
                                         : database.mimeTypeForName(name);
    if (!type.isValid())
        return name;
    return QStringLiteral("%1 (%2)").arg(type.comment(), type.name());
}

void ReadPdf(const Bytes& document, DocumentReading& reading) {
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(QByteArray(
        reinterpret_cast<const char*>(document.data()), static_cast<qsizetype>(document.size())));
    if (!pdf || pdf->isLocked() || pdf->numPages() == 0)
        return;
    pdf->setRenderHint(Poppler::Document::Antialiasing);
    pdf->setRenderHint(Poppler::Document::TextAntialiasing);
    reading.existing_signatures = ExistingSignaturesText(*pdf);
    reading.notes = SigningTexts::UnseenNotes(reading.facts.unseen);
    reading.pdf = std::move(pdf);
}

}  // namespace

DocumentReading ReadDocument(const Bytes& document) {
    DocumentReading reading;
    try {
        reading.facts = pdf::Inspect(document);
        reading.type = TypeText(reading.facts, document);
        if (reading.facts.kind == pdf::DocumentKind::kPdf) {
            ReadPdf(document, reading);
        } else if (reading.facts.kind == pdf::DocumentKind::kText ||
                   reading.facts.kind == pdf::DocumentKind::kXml) {
            reading.text =
                pdf::MakeVisible({reinterpret_cast<const char*>(document.data()), document.size()});
            if (reading.text->marks > 0)
                reading.notes << SigningTexts::MarkedCharacters(reading.text->marks);
        }
    } catch (const std::bad_alloc&) {
        return {.failed = true};
    }
    return reading;
}

}  // namespace torvel::signing_control
