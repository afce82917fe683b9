#include "components/signing_control/pdf_signatures.h"

#include <poppler-form.h>
#include <poppler-qt6.h>
#include <poppler-version.h>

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

// The certificate's trust is not asked for, so nothing is fetched from the network. Poppler 24.05
// moved validation to a call that checks the certificate in the background and deprecated the
// other; without that check its first answer is the whole one.
Poppler::SignatureValidationInfo Validate(const Poppler::FormFieldSignature& signature) {
    constexpr auto kOptions = Poppler::FormFieldSignature::ValidateWithoutOCSPRevocationCheck;
#if POPPLER_VERSION_MAJOR > 24 || (POPPLER_VERSION_MAJOR == 24 && POPPLER_VERSION_MINOR >= 5)
    return signature.validateAsync(kOptions).first;
#else
    return signature.validate(kOptions);
#endif
}

}  // namespace

QString ExistingSignaturesText(const Poppler::Document& pdf) {
    QString text;
    for (const auto& signature : pdf.signatures()) {
        const Poppler::SignatureValidationInfo info = Validate(*signature);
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
