// The operations of the context behind the version, configuration, challenge, login,
// certificate and signing requests.
#include "contracts/digest_numbers.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "signer/challenge_certificate.h"
#include "signer/signer_context.h"

namespace torvel {
namespace {

constexpr LONG kChallengeBytes = 32;
// The PIN is always checked, even when the token holds a login already.
constexpr LONG kLoginFlags = kLoginUser | kLoginRenew;

// Used inline as WideText(x).Get(): the temporary lives to the end of the full expression, so the
// pointer holds for that call and no longer.
Bstr WideText(std::string_view text) {
    return Bstr::FromAnsi(text);
}

// Wipes a secret text when it goes out of scope, before its owner frees it.
struct WipeOnExit {
    // A reference, so the text must be declared before its wiper: destruction runs in reverse
    // order, and the wipe then comes while the characters are still allocated.
    const Bstr& text;
    ~WipeOnExit() { WipeSecret(text.Get(), text.Length() * sizeof(OLECHAR)); }
};

}  // namespace

TorvelResult<std::string> CSignerContext::GetVersion() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    LONG number = 0;
    Bstr version;
    if (auto error = Checked(m_spDigest->GetVersion(&number, version.Put())); error.Failed()) {
        return error;
    }
    return WideToAnsi(version.View());
}

// Runs in three steps, each only if the one before succeeded: configure, commit, then reload, so
// the context's view of the configuration is refreshed only after a commit.
TorvelError CSignerContext::Configure() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    if (!m_bChallengeVerified)
        return TorvelError::FromCode(ERR_NO_CHALLENGE);
    if (auto error = Checked(m_spDigest->Configure()); error.Failed())
        return error;
    if (auto error = Checked(m_spDigest->CommitConfiguration()); error.Failed())
        return error;
    return ReloadConfiguration();
}

TorvelResult<std::string> CSignerContext::GetChallenge() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    // The variant goes in already holding an array of the full 32 bytes, and the challenge is read
    // back from the same variant.
    const std::uint8_t zeros[kChallengeBytes] = {};
    Variant bytes = Variant::FromBytes(zeros);
    if (bytes.IsEmpty())
        return TorvelError::FromCode(ERR_COM_CALL);
    if (auto error = Checked(m_spDigest->GenerateChallenge(kChallengeBytes, bytes.Ptr()));
        error.Failed()) {
        return error;
    }
    Bstr text;
    if (auto error = Checked(m_spDigest->EncodeBytes(bytes.Get(), text.Put())); error.Failed()) {
        return error;
    }
    // Both members change only once every call has succeeded, so a failure above keeps the earlier
    // challenge and its verification. A new challenge drops that verification: Configure, Login,
    // GetCertificate and Sign then refuse until VerifyChallenge succeeds again.
    m_strChallenge = WideToAnsi(text.View());
    m_bChallengeVerified = false;
    return m_strChallenge;
}

// Checks the answer as a signature over the last challenge, made with the built-in certificate's
// key. The challenge is kept as encoded text, so it is decoded again here before it becomes a
// digest.
TorvelError CSignerContext::VerifyChallenge(std::string_view answer) {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    if (m_strChallenge.empty())
        return TorvelError::FromCode(ERR_NO_CHALLENGE);

    Variant challenge_bytes;
    if (auto error =
            Checked(m_spDigest->DecodeText(WideText(m_strChallenge).Get(), challenge_bytes.Put()));
        error.Failed()) {
        return error;
    }
    LONG digest = 0;
    if (auto error =
            Checked(m_spDigest->CreateDigest(kDigestSha256, challenge_bytes.Get(), &digest));
        error.Failed()) {
        return error;
    }
    Variant certificate_bytes;
    if (auto error = Checked(m_spDigest->DecodeText(WideText(ChallengeCertificateBase64()).Get(),
                                                    certificate_bytes.Put()));
        error.Failed()) {
        return error;
    }
    LONG certificate = 0;
    if (auto error = Checked(m_spDigest->LoadCertificate(certificate_bytes.Get(), &certificate));
        error.Failed()) {
        return error;
    }
    Variant answer_bytes;
    if (auto error = Checked(m_spDigest->DecodeText(WideText(answer).Get(), answer_bytes.Put()));
        error.Failed()) {
        return error;
    }
    // Two outcomes are kept apart: Checked reports a verification that could not be carried out,
    // while `result` tells whether the signature matched, 0 being a match and any other value
    // ERR_VERIFY_CHALLENGE.
    LONG result = 0;
    if (auto error =
            Checked(m_spDigest->VerifySignature(certificate, digest, answer_bytes.Get(), &result));
        error.Failed()) {
        return error;
    }
    // Released before `result` is looked at, so a wrong answer gives the digest back too.
    if (auto error = Checked(m_spDigest->ReleaseDigest(digest)); error.Failed())
        return error;
    if (result != 0)
        return TorvelError::FromCode(ERR_VERIFY_CHALLENGE);
    m_bChallengeVerified = true;
    return TorvelError::None();
}

TorvelError CSignerContext::Login(std::string_view pin) {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    if (!m_bChallengeVerified)
        return TorvelError::FromCode(ERR_NO_CHALLENGE);
    // A named copy, not a temporary, so that the wiper below covers it on every return from here
    // on.
    const Bstr wide_pin = WideText(pin);
    const WipeOnExit wipe_pin{wide_pin};
    if (auto error = Checked(m_spDigest->SetMode(kModeLogin)); error.Failed())
        return error;
    // A rejection reported by the component is a failed login; a failing call stays code 2.
    if (FAILED(m_spDigest->LoginWithPin(wide_pin.Get(), kLoginFlags))) {
        return TorvelError::FromCode(ERR_COM_CALL);
    }
    // The call can succeed while the login itself was rejected, so the component's own error is
    // asked for separately.
    return ComponentError(ERR_LOGIN_FAILED, true);
}

// Sets the mode on each use, since Login leaves the component in kModeLogin. It does not call
// EnsureInstance itself: callers must have done so before m_spDigest is used here.
TorvelError CSignerContext::SelectSigningCertificate(LONG* certificate) {
    if (auto error = Checked(m_spDigest->SetMode(kModeCertificate)); error.Failed())
        return error;
    LONG count = 0;
    return Checked(
        m_spDigest->SelectCertificate(Bstr(u"").Get(), kSelectWithKey, certificate, &count));
}

// Both texts come from one selected certificate: its bytes through the certificate handle, its
// display name through a second handle opened from it. The pair holds the name first, then the
// encoded certificate.
TorvelResult<std::pair<std::string, std::string>> CSignerContext::GetCertificate() {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    if (!m_bChallengeVerified)
        return TorvelError::FromCode(ERR_NO_CHALLENGE);
    LONG certificate = 0;
    if (auto error = SelectSigningCertificate(&certificate); error.Failed())
        return error;
    // A zero-length array is the normal start here; the check below catches a variant that got no
    // array at all.
    Variant bytes = Variant::FromBytes({});
    if (bytes.IsEmpty())
        return TorvelError::FromCode(ERR_COM_CALL);
    if (auto error = Checked(m_spDigest->GetCertificateData(certificate, bytes.Ptr()));
        error.Failed()) {
        return error;
    }
    Bstr data;
    if (auto error = Checked(m_spDigest->EncodeBytes(bytes.Get(), data.Put())); error.Failed()) {
        return error;
    }
    LONG info = 0;
    if (auto error = Checked(m_spDigest->OpenCertificate(certificate, &info)); error.Failed()) {
        return error;
    }
    Bstr name;
    if (auto error =
            Checked(m_spDigest->GetCertificateName(info, kNameDisplay, kNameOfSubject, name.Put()));
        error.Failed()) {
        return error;
    }
    // The name has been copied out by now, so the handle can go; a failed close fails the whole
    // request.
    if (auto error = Checked(m_spDigest->CloseCertificate(info)); error.Failed())
        return error;
    return std::pair{WideToAnsi(name.View()), WideToAnsi(data.View())};
}

// Takes the encoded text of a digest, not the document, and returns the signature encoded the same
// way. The certificate is selected afresh at each call; nothing is carried over from
// GetCertificate.
TorvelResult<std::string> CSignerContext::Sign(std::string_view digest_text) {
    if (auto error = EnsureInstance(); error.Failed())
        return error;
    if (!m_bChallengeVerified)
        return TorvelError::FromCode(ERR_NO_CHALLENGE);
    LONG certificate = 0;
    if (auto error = SelectSigningCertificate(&certificate); error.Failed())
        return error;
    Variant digest_bytes;
    if (auto error =
            Checked(m_spDigest->DecodeText(WideText(digest_text).Get(), digest_bytes.Put()));
        error.Failed()) {
        return error;
    }
    LONG digest = 0;
    if (auto error = Checked(m_spDigest->CreateDigest(kDigestSha256, digest_bytes.Get(), &digest));
        error.Failed()) {
        return error;
    }
    Variant signature = Variant::FromBytes({});
    if (signature.IsEmpty())
        return TorvelError::FromCode(ERR_COM_CALL);
    // A key that asks for the PIN at every signature may refuse it here, or find it blocked.
    if (FAILED(m_spDigest->SignDigest(digest, certificate, signature.Ptr())))
        return TorvelError::FromCode(ERR_COM_CALL);
    // As in Login, a successful call is not yet a success: without this second check a refused PIN
    // would go on to be encoded as if there were a signature.
    if (auto error = ComponentError(ERR_COM_CALL, true); error.Failed()) {
        return error;
    }
    // The signature is in its own variant by now, so the digest is given back before the encoding,
    // which may still fail.
    if (auto error = Checked(m_spDigest->ReleaseDigest(digest)); error.Failed())
        return error;
    Bstr text;
    if (auto error = Checked(m_spDigest->EncodeBytes(signature.Get(), text.Put()));
        error.Failed()) {
        return error;
    }
    return WideToAnsi(text.View());
}

}  // namespace torvel
