#include "components/signing_control/pdf_signatures.h"

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

namespace torvel::signing_control {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("SigningWidget", text);
}

QString Verdict(const Poppler::SignatureValidationInfo& info) {
    switch (info.signatureStatus()) {
        case Poppler::SignatureValidationInfo::SignatureValid:
            return info.signsTotalDocument() ? Tr("valid")
                                             : Tr("valid for the document as it was then");
        case Poppler::SignatureValidationInfo::SignatureDigestMismatch:
            return Tr("INVALID: the document was changed after it");
        default:
            return Tr("INVALID");
    }
}

}  // namespace

QString ExistingSignaturesText(const Poppler::Document& pdf) {
    QString text;
    for (const auto& signature : pdf.signatures()) {
        // The certificate's trust is not asked for, so nothing is fetched from the network.
        const Poppler::SignatureValidationInfo info =
            signature->validate(Poppler::FormFieldSignature::ValidateWithoutOCSPRevocationCheck);
        const QString signer =
            info.signerName().isEmpty() ? Tr("an unnamed signer") : info.signerName();
        const QString time =
            info.signingTime() > 0
                ? QDateTime::fromSecsSinceEpoch(info.signingTime(), QTimeZone::utc())
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))
                : Tr("no time given");
        text += Tr("Signed by %1, %2: %3\n").arg(signer, time, Verdict(info));
    }
    return text.trimmed();
}

}  // namespace torvel::signing_control
