// The sentences the signing dialog shows that carry values (counts, names, dates), each
// translated whole with its plural forms.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

#include "components/pdf/unseen_bytes.h"
#include "components/signing_control/certificate_facts.h"

namespace torvel::signing_control {

class SigningTexts {
    Q_DECLARE_TR_FUNCTIONS(SigningTexts)

  public:
    // "Type: …, Size: … bytes, SHA-256: …" on three lines.
    static QString DocumentFacts(const QString& type, std::size_t size, const QString& sha256);
    // What of a PDF its view does not show, as the PDF's structure tells; one note each.
    static QStringList UnseenNotes(const pdf::UnseenBytes& unseen);
    // How many characters of a text are shown by their code points.
    static QString MarkedCharacters(std::size_t marks);

    enum class Output { kPdf, kPdfWithStamp, kPdfIntoCms, kCms };
    // What signing makes of the document.
    static QString OutputText(Output output);
    // What signing makes of a PDF, followed by the signatures it holds already.
    static QString OutputWithSignatures(Output output, const QString& signatures);

    // Subject, issuer and validity, saying whether the certificate is valid now.
    static QString Certificate(const CertificateFacts& facts);
    // A message of the token library or the signing state (which a page may get too, and so
    // are written in English) in the dialog's language: the known ones whole, or their part
    // before a detail in brackets ("No token found: insert your card (label)"); any other as
    // it is.
    static QString FromLibrary(const std::string& message);

    // The status line once signed, naming the signer when the certificate has a common name.
    static QString Signed(const CertificateFacts* facts);
};

}  // namespace torvel::signing_control
