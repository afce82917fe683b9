/*
 * Words the long-term settings and their outcome for the user, through Qt's translation. Aim
 * mirrors AimedLevel and OnFailure, so a change in how a failed step is judged has to be repeated
 * in its sentences. Reached and Refused work from the finished report and put the text from Reason
 * into their %1. Nothing is stored between calls.
 */
#include "components/signing_control/long_term_texts.h"

namespace torvel::signing_control {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString LongTermTexts::Aim(const LongTermSettings& settings, bool container_without_data) {
    const bool timestamp_required = settings.timestamp == LongTermPolicy::kRequired;
    QString text;
    switch (AimedLevel(settings)) {
        case SignatureLevel::kBasic:
            return tr(
                "The signature will be basic (baseline B-B): it holds no trusted time, so "
                "it can be checked only while the certificate is valid.");
        case SignatureLevel::kTimestamped:
            text =
                tr("The signature will carry a trusted time from a time-stamping authority "
                   "(baseline B-T).");
            text += QLatin1Char(' ');
            text += timestamp_required
                        ? tr("If no authority answers, nothing will be signed.")
                        : tr("If no authority answers, the signature will be basic (baseline "
                             "B-B).");
            // Such a container arrives with its validation data already turned off by SettingsFor.
            // With a preferred timestamp and required data, AimedLevel then gives kTimestamped,
            // and the text names the trusted time, the fallback to B-B and finally this limit.
            if (container_without_data) {
                text += QLatin1Char(' ');
                text +=
                    tr("A signature container holds no status of the certificates, so the "
                       "signature will not reach baseline B-LT.");
            }
            return text;
        case SignatureLevel::kLongTerm:
            break;
    }
    text =
        tr("The signature will carry a trusted time and the status of the certificates, so it "
           "can be checked after they expire (baseline B-LT).");
    text += QLatin1Char(' ');
    // Tested before the timestamp's policy because required validation data refuse the signature
    // at either step, even when the timestamp is only preferred.
    if (settings.validation_data == LongTermPolicy::kRequired) {
        text +=
            tr("If no authority answers or the status cannot be had, nothing will be "
               "signed.");
    } else if (timestamp_required) {
        // Here the validation data are only preferred: losing them keeps B-T, but losing the
        // required timestamp gives no signature.
        text +=
            tr("Without the status the signature will have a trusted time only (baseline "
               "B-T); if no authority answers, nothing will be signed.");
    } else {
        // Both parts are preferred, so each failure costs a level and none stops the signing.
        text +=
            tr("Without the status the signature will have a trusted time only (baseline "
               "B-T); if no authority answers, it will be basic (baseline B-B).");
    }
    return text;
}

// Meant for a signature that was handed back. A refused report has a level in `reached` too, for
// example kTimestamped when required validation data failed, so `refused` has to be looked at
// first.
QString LongTermTexts::Reached(const LongTermReport& report) {
    const bool short_of_aim = report.reached != report.aimed;
    switch (report.reached) {
        case SignatureLevel::kBasic:
            if (!short_of_aim)
                return tr("The signature is basic (baseline B-B).");
            return tr("The signature is basic (baseline B-B), without a trusted time: %1")
                .arg(Reason(report.error));
        // Falling short at this level means the aim was kLongTerm. A container is not told so,
        // since SettingsFor has already lowered its aim to kTimestamped.
        case SignatureLevel::kTimestamped:
            if (!short_of_aim)
                return tr("The signature has a trusted time (baseline B-T).");
            return tr("The signature has a trusted time (baseline B-T) but not the status of the "
                      "certificates: %1")
                .arg(Reason(report.error));
        case SignatureLevel::kLongTerm:
            break;
    }
    return tr(
        "The signature has a trusted time and the status of the certificates (baseline "
        "B-LT).");
}

QString LongTermTexts::Refused(const LongTermReport& report) {
    // Comparing the optional with a step is false when it is empty, so no separate test is needed.
    // A revoked signer is recorded only for the validation step, so this branch cannot hide one.
    if (report.failed == LongTermStep::kTimestamp) {
        return tr("Nothing was signed: no trusted time could be had. %1").arg(Reason(report.error));
    }
    if (report.signer_revoked) {
        return tr("Nothing was signed: the signing certificate or one above it is revoked. %1")
            .arg(Reason(report.error));
    }
    return tr("Nothing was signed: the status of the certificates could not be had. %1")
        .arg(Reason(report.error));
}

// The switch has no default: a code without a case here would leave the sentence empty, so a new
// code needs its own case.
QString LongTermTexts::Reason(const longterm::Error& error) {
    using longterm::Code;
    QString reason;
    switch (error.code) {
        // Serves the failure that has no code of its own: the update with the validation data
        // could not be made for the PDF.
        case Code::kNone:
            reason = tr("The status of the certificates could not be added to the PDF.");
            break;
        case Code::kBadSetting:
            reason = tr("The long-term signature settings cannot be used.");
            break;
        case Code::kUnreachable:
            reason = tr("The service could not be reached.");
            break;
        case Code::kTimeout:
            reason = tr("The service did not answer in time.");
            break;
        case Code::kTooLarge:
            reason = tr("The answer was too large.");
            break;
        case Code::kBadReply:
            reason = tr("The answer cannot be read.");
            break;
        case Code::kWrongImprint:
            reason =
                tr("The time-stamping authority stamped something other than this "
                   "signature.");
            break;
        case Code::kWrongNonce:
            reason = tr("The time-stamping authority's answer was not for this request.");
            break;
        case Code::kBadSignature:
            reason = tr("The signature of the answer does not verify.");
            break;
        case Code::kNotTimeStamping:
            reason = tr("The authority's certificate is not meant for time-stamping.");
            break;
        case Code::kUntrusted:
            reason = tr("The certificate does not lead to a trusted certificate authority.");
            break;
        case Code::kRevoked:
            reason = tr("The certificate is revoked.");
            break;
        case Code::kUnknownStatus:
            reason = tr("The status of the certificate is unknown.");
            break;
        case Code::kNoRevocationSource:
            reason = tr("The certificate names no service to check its status.");
            break;
    }
    // The detail follows untranslated: kTimeout with the detail "abc" gives "The service did not
    // answer in time. (abc)". The callers insert the result with a single arg(), so a "%1" inside
    // the detail is not replaced again.
    if (!error.detail.empty())
        reason += QStringLiteral(" (") + FromUtf8(error.detail) + QLatin1Char(')');
    return reason;
}

}  // namespace torvel::signing_control
