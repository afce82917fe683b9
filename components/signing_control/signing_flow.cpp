/*
 * Makes one signature: the token signs through a callback that builds either a PDF or a CMS
 * container, and the long-term step then adds what the settings ask. The PIN is wiped inside the
 * callback as soon as the token has used it. The long-term report is returned whether signing
 * succeeded or not.
 */
#include "components/signing_control/signing_flow.h"

#include <utility>

namespace torvel::signing_control {

SignFlowResult SignDocument(TokenSigner& token, pkcs11::Secret& pin, const SignRequest& request,
                            const StageReport& report) {
    LongTermSignature long_term(request.long_term, report, request.limits);
    PdfSignatureOptions pdf = request.pdf;
    pdf.extra_room = long_term.ExtraRoom();
    pdf::PdfDocumentFacts signed_facts;
    const DocumentMaker make = [&](std::span<const std::uint8_t> certificate,
                                   const DigestSigner& token_sign) {
        // The PIN serves the one signature: it is gone before the timestamp is asked for.
        const DigestSigner sign = [&](std::span<const std::uint8_t> digest) {
            auto signature = token_sign(digest);
            pin.Wipe();
            return signature;
        };
        if (request.as_pdf)
            return SignPdf(request.document, certificate, pdf, sign, long_term.Stamper(),
                           &signed_facts);
        return MakeSignedData(request.document, certificate, request.detached, sign,
                              long_term.Stamper());
    };
    auto result = token.Sign(pin.Bytes(), request.filter, make, report);
    // Wipes again for the paths on which the callback did not run, such as a failed login.
    pin.Wipe();
    // The validation data come after the token's work too.
    if (result.Ok()) {
        // If this step fails, its error replaces the signature already made, and the caller gets
        // no document.
        auto finished = long_term.Finish(
            std::move(result->cms), request.as_pdf ? &signed_facts : nullptr, result->certificate);
        if (finished.Ok())
            result->cms = std::move(finished.value());
        else
            result = finished.error();
    }
    return {std::move(result), long_term.Report()};
}

}  // namespace torvel::signing_control
