#include "components/signing_control/pdf_signatures.h"

#include <poppler-form.h>
#include <poppler-qt6.h>
#include <poppler-version.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

namespace torvel::signing_control {
namespace {

// Reads as one sentence: a signature's signer, its time and Poppler's verdict on it.
class SignatureTexts {
    Q_DECLARE_TR_FUNCTIONS(SignatureTexts)

  public:
    static QString Line(const Poppler::SignatureValidationInfo& info, const QString& signer,
                        const QString& time) {
        switch (info.signatureStatus()) {
            case Poppler::SignatureValidationInfo::SignatureValid:
                return info.signsTotalDocument()
                           ? tr("Signed by %1, %2: valid").arg(signer, time)
                           : tr("Signed by %1, %2: valid for the document as it was then")
                                 .arg(signer, time);
            case Poppler::SignatureValidationInfo::SignatureDigestMismatch:
                return tr("Signed by %1, %2: INVALID: the document was changed after it")
                    .arg(signer, time);
            default:
                return tr("Signed by %1, %2: INVALID").arg(signer, time);
        }
    }
    static QString Unnamed() { return tr("(no name)"); }
    static QString NoTime() { return tr("(no time)"); }
};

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
    QStringList lines;
    for (const auto& signature : pdf.signatures()) {
        const Poppler::SignatureValidationInfo info = Validate(*signature);
        const QString signer =
            info.signerName().isEmpty() ? SignatureTexts::Unnamed() : info.signerName();
        const QString time =
            info.signingTime() > 0
                ? QDateTime::fromSecsSinceEpoch(info.signingTime(), QTimeZone::utc())
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))
                : SignatureTexts::NoTime();
        lines << SignatureTexts::Line(info, signer, time);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace torvel::signing_control
