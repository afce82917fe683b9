// Reading a document for the view, on the worker thread: everything whose cost grows with the
// document (its type, SHA-256, the PDF's structure and existing signatures, opening it in
// Poppler, the text with its marks) is done here, so the window only puts it on screen.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "components/pdf/document_kind.h"
#include "components/signing_control/document_bytes.h"

namespace Poppler {
class Document;
}

namespace torvel::signing_control {

// Text for the view, made on the worker in pieces that the window's thread inserts a few at a
// time, so a large text never holds up the window.
struct TextPiece {
    QString text;
    bool mark = false;
};

struct DocumentReading {
    pdf::DocumentFacts facts;
    // "description (media type)", as the control draws the document or Qt's MIME database
    // knows it.
    QString type;
    // What the view leaves out, for the status line.
    QStringList notes;
    // A PDF that Poppler opens with at least one page and no password; else none.
    std::shared_ptr<Poppler::Document> pdf;
    int pages = 0;
    // The signatures such a PDF holds already, one line each.
    QString existing_signatures;
    // Text and XML, with their invisible characters made visible; none for other documents.
    std::shared_ptr<const std::vector<TextPiece>> text;
    // The document could not be read (memory ran out): nothing of it is shown, nor signed.
    bool failed = false;
};

// A PDF is read in place: the reading's Poppler document keeps `document` alive.
DocumentReading ReadDocument(std::shared_ptr<const DocumentBytes> document);

}  // namespace torvel::signing_control
