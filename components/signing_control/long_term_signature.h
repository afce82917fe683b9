// Carries a signature made on the token towards the level the settings aim for: a timestamp of
// its value from the authorities, then for a PDF the chains of the signer and the authority
// with their status, in an update after the signature. Runs on the worker thread: the
// authorities and responders may take up to the fetch limits each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "components/longterm/error.h"
#include "components/longterm/fetch.h"
#include "components/longterm/trust.h"
#include "components/pdf/byte_pieces.h"
#include "components/pdf/pdf_document.h"
#include "components/signing_control/long_term_policy.h"
#include "components/signing_control/signed_data.h"
#include "components/signing_control/token_signer.h"

namespace torvel::signing_control {

// Room a PDF's /Contents keeps for a timestamp token: a token with the authority's chain.
inline constexpr std::size_t kTimeStampRoom = 16 * 1024;

// What became of the aim: the level reached, and when it fell short, the step and why.
struct LongTermReport {
    SignatureLevel aimed = SignatureLevel::kBasic;
    SignatureLevel reached = SignatureLevel::kBasic;
    std::optional<LongTermStep> failed;
    longterm::Error error;
    bool refused = false;         // the policy gave no signature
    bool signer_revoked = false;  // the signer's chain holds a revoked certificate
};

// One signature's way beyond its basic level.
class LongTermSignature {
  public:
    // `settings` as they apply to the document (SettingsFor); `report` hears each step begin.
    LongTermSignature(LongTermSettings settings, StageReport report = {},
                      longterm::FetchLimits limits = {});

    // The /Contents room a PDF signature keeps beyond its own.
    std::size_t ExtraRoom() const;

    // Asks the authorities for a timestamp of the signature value, for the CMS to carry: the
    // token, nothing when none is wanted or the policy goes on without, an error when the
    // policy refuses. Empty when no timestamp is wanted.
    TimeStamper Stamper();

    // After the document is signed: a PDF with a timestamp gets the validation data of the
    // signer's and the authority's chains appended, or what the policy makes of their failure.
    // `signed_document` borrows what it did before; the update goes into its tail, written from
    // what signing knew of the signed PDF (`signed_facts`, null for a CMS container).
    pkcs11::Result<pdf::BytePieces> Finish(pdf::BytePieces signed_document,
                                           const pdf::PdfDocumentFacts* signed_facts,
                                           std::span<const std::uint8_t> signer_certificate);

    const LongTermReport& Report() const { return report_; }

  private:
    pkcs11::Result<Bytes> TimeStamp(std::span<const std::uint8_t> signature_value);
    // Records the failure of `step`; the refusal when the policy gives no signature.
    pkcs11::Error Fail(LongTermStep step, longterm::Error error, bool signer_revoked = false);
    // The trust, loaded on first use; null with the failure recorded in `error`.
    const longterm::Trust* TrustOrError(longterm::Error& error);
    pkcs11::Result<pdf::BytePieces> AddValidationData(
        pdf::BytePieces signed_document, const pdf::PdfDocumentFacts& signed_facts,
        std::span<const std::uint8_t> signer_certificate);

    LongTermSettings settings_;
    StageReport tell_;
    longterm::FetchLimits limits_;
    std::optional<longterm::Trust> trust_;
    Bytes token_;
    LongTermReport report_;
};

}  // namespace torvel::signing_control
