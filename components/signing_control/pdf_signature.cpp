/*
 * Signs a PDF in three steps that build on each other: the update is prepared with a gap for the
 * signature, the CMS is made over the bytes around that gap, and the CMS is then put into it. A
 * failure of the PDF steps is turned into the token code's error type, so callers handle one kind
 * of error.
 */
#include "components/signing_control/pdf_signature.h"

#include "components/pdf/signature_update.h"
#include "components/signing_control/certificate_facts.h"

namespace torvel::signing_control {
namespace {

// Room for the CMS beyond the certificate it carries: signed attributes, the signature and
// the names around them.
constexpr std::size_t kContentsSpare = 4096;

pkcs11::Error Refusal(pdf::Error error) {
    return {pkcs11::ErrorKind::kInvalidArgument, CKR_OK, std::move(error.message)};
}

// An unreadable certificate gives an empty name here and is not refused yet; the refusal comes
// when the CMS is made from it.
std::string SignerName(std::span<const std::uint8_t> certificate) {
    const auto facts = FactsOf(certificate);
    if (!facts)
        return {};
    return facts->common_name.empty() ? facts->subject : facts->common_name;
}

}  // namespace

pkcs11::Result<pdf::BytePieces> SignPdf(std::span<const std::uint8_t> document,
                                        std::span<const std::uint8_t> certificate,
                                        const PdfSignatureOptions& options,
                                        const DigestSigner& sign, const TimeStamper& timestamp,
                                        pdf::PdfDocumentFacts* signed_facts) {
    // The room is fixed before the CMS exists, because the signature covers the bytes on both
    // sides of it. A certificate of 1500 bytes with no extra room reserves 1500 + 4096 = 5596
    // bytes.
    auto prepared = pdf::PrepareSignature(
        document, {.signer = SignerName(certificate),
                   .time = options.time,
                   .visible = options.visible,
                   .contents_room = certificate.size() + kContentsSpare + options.extra_room});
    if (!prepared.Ok())
        return Refusal(prepared.error());
    const auto covered = prepared->Covered();
    auto cms = MakePadesSignedData(covered, certificate, sign, timestamp);
    if (!cms.Ok())
        return cms.error();
    // Copied before `prepared` is moved from below. Finishing can still fail after this, so the
    // facts count only when the result is Ok.
    if (signed_facts)
        *signed_facts = prepared->signed_facts;
    auto signed_pdf = pdf::FinishSignature(std::move(prepared.value()), *cms);
    if (!signed_pdf.Ok())
        return Refusal(signed_pdf.error());
    return std::move(signed_pdf.value());
}

}  // namespace torvel::signing_control
