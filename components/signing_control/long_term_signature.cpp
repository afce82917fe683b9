/*
 * Takes one signature past its basic level in two steps. The function from Stamper must run first:
 * it gets a timestamp token and keeps it, and Finish later takes the authority's certificates from
 * that token. Both steps share the loaded trust and report_, whose `reached` decides whether
 * Finish has anything to add. Failures go through Fail, where the policy chooses between an error
 * and carrying on at the level reached.
 */
#include "components/signing_control/long_term_signature.h"

#include <utility>

#include "components/longterm/timestamp.h"
#include "components/longterm/validation.h"
#include "components/pdf/dss_update.h"

namespace torvel::signing_control {
namespace {

// For the page and the log; the dialog words the report itself.
constexpr char kNoTimeStamp[] = "No trusted timestamp could be had, so nothing was signed";
constexpr char kNoValidationData[] =
    "The certificates' status could not be had, so nothing was signed";
constexpr char kSignerRevoked[] = "The signing certificate is revoked, so nothing was signed";

// The code is CKR_OK because the refusal comes from the policy and not from a call to the token.
pkcs11::Error Refusal(const char* message) {
    return {pkcs11::ErrorKind::kInvalidArgument, CKR_OK, message};
}

void Append(std::vector<Bytes>& to, std::vector<Bytes> from) {
    for (Bytes& item : from)
        to.push_back(std::move(item));
}

}  // namespace

LongTermSignature::LongTermSignature(LongTermSettings settings, StageReport report,
                                     longterm::FetchLimits limits)
    : settings_(std::move(settings)), tell_(std::move(report)), limits_(limits) {
    report_.aimed = AimedLevel(settings_);
}

// The same 16384 bytes are the limit that TimeStamp sets for a token, so the two have to change
// together.
std::size_t LongTermSignature::ExtraRoom() const {
    return report_.aimed == SignatureLevel::kBasic ? 0 : kTimeStampRoom;
}

// The function holds `this`, so the object must outlive it and must not be moved meanwhile.
TimeStamper LongTermSignature::Stamper() {
    if (report_.aimed == SignatureLevel::kBasic)
        return {};
    return [this](std::span<const std::uint8_t> signature_value) {
        return TimeStamp(signature_value);
    };
}

// Fills the report before deciding, so it is complete whether the signature is refused or not.
// Callers test Failed() on the result: an empty error means to go on at the level now in
// `reached`.
pkcs11::Error LongTermSignature::Fail(LongTermStep step, longterm::Error error,
                                      bool signer_revoked) {
    const FailureVerdict verdict = OnFailure(settings_, step, signer_revoked);
    report_.failed = step;
    report_.error = std::move(error);
    report_.reached = verdict.level;
    report_.refused = verdict.refuse;
    report_.signer_revoked = signer_revoked;
    if (!verdict.refuse)
        return {};
    // Tested before the step, since a revoked signer also arrives as a failure of kValidationData
    // and would otherwise get the message about missing status.
    if (signer_revoked)
        return Refusal(kSignerRevoked);
    return Refusal(step == LongTermStep::kTimestamp ? kNoTimeStamp : kNoValidationData);
}

// A failed load is not remembered, so a later call tries again. The pointer leads into trust_ and
// is good only while this object stays in place.
const longterm::Trust* LongTermSignature::TrustOrError(longterm::Error& error) {
    if (!trust_) {
        auto loaded = longterm::LoadTrust(settings_.trust_anchors);
        if (!loaded.Ok()) {
            error = loaded.error();
            return nullptr;
        }
        trust_ = std::move(loaded.value());
    }
    return &*trust_;
}

pkcs11::Result<Bytes> LongTermSignature::TimeStamp(std::span<const std::uint8_t> signature_value) {
    if (tell_)
        tell_(SignStage::kTimeStamping);
    longterm::Error error;
    const longterm::Trust* trust = TrustOrError(error);
    if (trust) {
        auto token = longterm::RequestTimeStamp(settings_.timestamp_authorities, signature_value,
                                                *trust, limits_);
        // A token must fit the room kept for it, or the whole signature would not.
        if (token.Ok() && token->size() <= kTimeStampRoom) {
            token_ = std::move(token.value());
            report_.reached = SignatureLevel::kTimestamped;
            // Returns a copy; token_ stays filled for AddValidationData.
            return token_;
        }
        // With the trust loaded, there are two ways to get here: a token that came but was over
        // the limit (16385 bytes, say), which becomes kTooLarge, or the request's own error.
        error = token.Ok() ? longterm::Error{longterm::Code::kTooLarge, {}} : token.error();
    }
    if (auto refusal = Fail(LongTermStep::kTimestamp, std::move(error)); refusal.Failed())
        return refusal;
    // Success with no bytes means going on without a timestamp.
    return Bytes();
}

pkcs11::Result<pdf::BytePieces> LongTermSignature::Finish(
    pdf::BytePieces signed_document, const pdf::PdfDocumentFacts* signed_facts,
    std::span<const std::uint8_t> signer_certificate) {
    // A timestamp that was given up leaves `reached` at kBasic, so the document goes back
    // unchanged and the report keeps that earlier failure.
    if (report_.aimed != SignatureLevel::kLongTerm ||
        report_.reached != SignatureLevel::kTimestamped || !signed_facts) {
        return signed_document;
    }
    return AddValidationData(std::move(signed_document), *signed_facts, signer_certificate);
}

pkcs11::Result<pdf::BytePieces> LongTermSignature::AddValidationData(
    pdf::BytePieces signed_document, const pdf::PdfDocumentFacts& signed_facts,
    std::span<const std::uint8_t> signer_certificate) {
    if (tell_)
        tell_(SignStage::kValidationData);
    // The signature as it is, at the level reached, unless the policy refuses it.
    const auto fall_back = [&](longterm::Error error,
                               bool signer_revoked = false) -> pkcs11::Result<pdf::BytePieces> {
        if (auto refusal = Fail(LongTermStep::kValidationData, std::move(error), signer_revoked);
            refusal.Failed()) {
            return refusal;
        }
        // Moves the document out through the captured reference, so each call of fall_back has to
        // be returned at once.
        return std::move(signed_document);
    };
    longterm::Error error;
    const longterm::Trust* trust = TrustOrError(error);
    if (!trust)
        return fall_back(std::move(error));
    const Bytes signer(signer_certificate.begin(), signer_certificate.end());
    std::vector<Bytes> known = longterm::TimeStampCertificates(token_);
    if (known.empty())
        return fall_back({longterm::Code::kBadReply, {}});
    // Copied rather than referenced, because the push_back below may reallocate `known`. The code
    // relies on the authority's own certificate being the first in the list.
    const Bytes authority = known.front();
    known.push_back(signer);
    // The signer's chain first and on its own, so that its revocation is told apart from the
    // authority's.
    pdf::DssData add;
    for (const Bytes* leaf : {&signer, &authority}) {
        const std::span<const Bytes> leaves(leaf, 1);
        auto collected = longterm::CollectValidationData(leaves, known, *trust, limits_);
        if (!collected.Ok()) {
            // Only a revocation found in the signer's pass refuses regardless of policy; one in
            // the authority's pass is judged like other failures. Either way nothing gathered so
            // far is used, as `add` is written only after both passes.
            return fall_back(collected.error(),
                             leaf == &signer && collected.error().code == longterm::Code::kRevoked);
        }
        Append(add.certificates, std::move(collected->certificates));
        Append(add.ocsp_responses, std::move(collected->ocsp_responses));
        Append(add.crls, std::move(collected->crls));
    }
    auto update = pdf::MakeDssUpdate(signed_document, signed_facts, add);
    // The PDF was just updated by the signature itself, so this is not expected: told as a
    // step that failed for no reason of the network's.
    if (!update.Ok())
        return fall_back({});
    // The update goes behind the signed bytes and changes none of them, which keeps the signature
    // valid. Only now may the report claim the long-term level.
    signed_document.tail.insert(signed_document.tail.end(), update->begin(), update->end());
    report_.reached = SignatureLevel::kLongTerm;
    return signed_document;
}

}  // namespace torvel::signing_control
