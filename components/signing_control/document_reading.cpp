#include "components/signing_control/document_reading.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QLocale>
#include <QMimeDatabase>

#include <new>

#include "components/signing_control/pdf_signatures.h"

namespace torvel::signing_control {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("SigningWidget", text);
}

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

QString Count(std::size_t bytes) {
    return QLocale().toString(static_cast<qulonglong>(bytes));
}

// What of a PDF its view does not show, as the PDF's structure tells.
QStringList UnseenNotes(const pdf::UnseenBytes& unseen) {
    if (!unseen.followed) {
        return {
            Tr("The PDF's cross-references cannot be followed: the view may not show all of "
               "it.")};
    }
    QStringList notes;
    if (!unseen.end_marker)
        notes << Tr("The PDF has no end marker (%%EOF): the view may not show all of it.");
    if (unseen.after_end > 0 && unseen.points_back) {
        notes << Tr("The document holds %1 bytes after the revision that its last startxref "
                    "points back to, which the view does not show.")
                     .arg(Count(unseen.after_end));
    } else if (unseen.after_end > 0) {
        notes << Tr("The document holds %1 bytes after the end of the PDF, which the view does "
                    "not show.")
                     .arg(Count(unseen.after_end));
    }
    if (unseen.between_revisions > 0) {
        notes << Tr("The document holds %1 bytes between the revisions of the PDF, which the "
                    "view does not show.")
                     .arg(Count(unseen.between_revisions));
    }
    return notes;
}

// Poppler's document over a device that reads the bytes in place (loadFromData would copy
// them), with the device and the bytes it borrows kept alive as long as the document.
struct InPlacePdf {
    std::shared_ptr<const Bytes> bytes;
    QBuffer device;
    std::unique_ptr<Poppler::Document> document;  // declared last, so it goes first
};

void ReadPdf(std::shared_ptr<const Bytes> document, DocumentReading& reading) {
    auto held = std::make_shared<InPlacePdf>();
    held->bytes = std::move(document);
    held->device.setData(BorrowByteArray(*held->bytes));
    if (!held->device.open(QIODevice::ReadOnly))
        return;
    held->document = Poppler::Document::load(&held->device);
    Poppler::Document* pdf = held->document.get();
    if (!pdf || pdf->isLocked() || pdf->numPages() == 0)
        return;
    pdf->setRenderHint(Poppler::Document::Antialiasing);
    pdf->setRenderHint(Poppler::Document::TextAntialiasing);
    reading.existing_signatures = ExistingSignaturesText(*pdf);
    reading.notes = UnseenNotes(reading.facts.unseen);
    reading.pdf = std::shared_ptr<Poppler::Document>(held, pdf);
}

}  // namespace

DocumentReading ReadDocument(std::shared_ptr<const Bytes> shared) {
    DocumentReading reading;
    const Bytes& document = *shared;
    try {
        reading.facts = pdf::Inspect(document);
        reading.type = TypeText(reading.facts, document);
        if (reading.facts.kind == pdf::DocumentKind::kPdf) {
            ReadPdf(std::move(shared), reading);
        } else if (reading.facts.kind == pdf::DocumentKind::kText ||
                   reading.facts.kind == pdf::DocumentKind::kXml) {
            reading.text =
                pdf::MakeVisible({reinterpret_cast<const char*>(document.data()), document.size()});
            if (reading.text->marks > 0) {
                reading.notes << Tr("The text holds %1 characters that are invisible, control "
                                    "the output or change the direction of the text; they are "
                                    "shown as [U+…] codes.")
                                     .arg(Count(reading.text->marks));
            }
        }
    } catch (const std::bad_alloc&) {
        return {.failed = true};
    }
    return reading;
}

}  // namespace torvel::signing_control
