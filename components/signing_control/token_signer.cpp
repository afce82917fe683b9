#include "components/signing_control/token_signer.h"

#include <algorithm>

#include "components/pkcs11/certificates.h"
#include "components/pkcs11/signing.h"
#include "components/pkcs11/tokens.h"
#include "components/pkcs11/x509_facts.h"

namespace torvel::signing_control {
namespace {

pkcs11::Error NoCertificate() {
    return {pkcs11::ErrorKind::kNoCertificate, CKR_OK, "No signing certificate on the token"};
}

// Leaves the token's login as it was found: a login made while this object lives is ended
// when it goes, however signing ended. A login found in place (a page's own) stays.
class LoginScope {
  public:
    explicit LoginScope(std::optional<pkcs11::Session>& session)
        : session_(session), logged_in_before_(session->LoggedIn()) {}
    LoginScope(const LoginScope&) = delete;
    LoginScope& operator=(const LoginScope&) = delete;
    ~LoginScope() { End(); }

    // Ends a login made here now. The PIN serves one signature, and what follows the token's
    // work (a timestamp fetched over the network, the signed document's encoding) needs no
    // login, which every program using the card could use while it lasts.
    void End() {
        // A session dropped on the way went with its token, and the login with it.
        if (!logged_in_before_ && !ended_ && session_)
            session_->Logout();
        ended_ = true;
    }

  private:
    std::optional<pkcs11::Session>& session_;
    const bool logged_in_before_;
    bool ended_ = false;
};

}  // namespace

pkcs11::Error TokenSigner::EnsureSession() {
    return pkcs11::EnsureConfiguredSession(session_, module_, settings_.module, settings_.token);
}

pkcs11::Error TokenSigner::Forget(pkcs11::Error error) {
    if (error.kind == pkcs11::ErrorKind::kNoToken) {
        session_.reset();
        module_.reset();
    }
    return error;
}

pkcs11::Result<Bytes> TokenSigner::SigningCertificate(const CertificateFilter& filter) {
    if (auto error = EnsureSession(); error.Failed())
        return Forget(std::move(error));
    auto with_keys = pkcs11::FindSigningCertificates(*session_, false);
    if (!with_keys.Ok())
        return Forget(with_keys.error());
    for (auto& candidate : *with_keys) {
        if (filter.Offers(candidate.certificate.der))
            return std::move(candidate.certificate.der);
    }
    if (!session_->NeedsLogin() || session_->LoggedIn())
        return NoCertificate();
    auto all = pkcs11::FindCertificates(*session_);
    if (!all.Ok())
        return Forget(all.error());
    std::vector<std::pair<pkcs11::SigningPreference, Bytes>> ranked;
    for (auto& certificate : *all) {
        const auto preference = pkcs11::PreferenceOf(certificate.der);
        if (preference && filter.Offers(certificate.der))
            ranked.emplace_back(*preference, std::move(certificate.der));
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ranked.empty())
        return NoCertificate();
    return std::move(ranked.front().second);
}

pkcs11::Result<SignedDocument> TokenSigner::Sign(std::span<const char> pin,
                                                 std::span<const std::uint8_t> document,
                                                 bool detached, const CertificateFilter& filter) {
    return Sign(pin, filter,
                [&](std::span<const std::uint8_t> certificate, const DigestSigner& sign) {
                    return MakeSignedData(document, certificate, detached, sign);
                });
}

pkcs11::Result<pkcs11::PinStatus> TokenSigner::Pin() {
    if (auto error = EnsureSession(); error.Failed())
        return Forget(std::move(error));
    auto status = session_->Pin();
    if (!status.Ok())
        return Forget(status.error());
    return status;
}

pkcs11::Result<SignedDocument> TokenSigner::Sign(std::span<const char> pin,
                                                 const CertificateFilter& filter,
                                                 const DocumentMaker& make,
                                                 const StageReport& report) {
    const auto tell = [&](SignStage stage) {
        if (report)
            report(stage);
    };
    if (auto error = EnsureSession(); error.Failed())
        return Forget(std::move(error));
    LoginScope login(session_);
    tell(session_->HasPinPad() ? SignStage::kPinOnPad : SignStage::kCheckingPin);
    if (auto error = session_->Login(pin, true); error.Failed())
        return Forget(std::move(error));
    auto candidates = pkcs11::FindSigningCertificates(*session_, false);
    if (!candidates.Ok())
        return Forget(candidates.error());
    const auto chosen = std::find_if(candidates->begin(), candidates->end(), [&](const auto& item) {
        return filter.Offers(item.certificate.der);
    });
    if (chosen == candidates->end())
        return NoCertificate();
    const pkcs11::Session& session = *session_;
    // A key that asks for the PIN at every signature asks the pad again.
    tell(chosen->key.always_authenticate && session.HasPinPad() ? SignStage::kPinOnPad
                                                                : SignStage::kSigning);
    auto cms = make(chosen->certificate.der, [&](std::span<const std::uint8_t> digest) {
        // A key that asks for the PIN at every signature gets the PIN typed for this one.
        auto signature = pkcs11::SignSha256(session, chosen->key, digest, pkcs11::EcdsaFormat::kDer,
                                            session.HasPinPad() ? std::span<const char>() : pin);
        login.End();
        return signature;
    });
    if (!cms.Ok())
        return Forget(cms.error());
    return SignedDocument{std::move(cms.value()), std::move(chosen->certificate.der)};
}

}  // namespace torvel::signing_control
