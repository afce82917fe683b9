/*
 * Implements a signing object over one PKCS#11 session that is opened on demand and reopened when
 * the card changes. Selected or loaded certificates, opened name queries and digests are kept in
 * maps under integer handles, which later calls pass back in. Methods other than QueryLastError
 * begin by clearing the last error; a failure recorded through Fail still returns S_OK, so the
 * caller has to ask QueryLastError to notice it, while null output pointers return E_POINTER. To
 * sign, a caller logs in if the token needs it, selects a certificate, creates a digest and calls
 * SignDigest. The PIN kept at login serves at most one signature and is wiped by any recorded
 * failure, a dropped token or a new challenge.
 */
#include "components/digest/cdigest.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>

#include "components/digest/base64.h"
#include "components/digest/certificate_names.h"
#include "components/digest/signature_check.h"
#include "components/digest/utf.h"
#include "components/digest/variant_bytes.h"
#include "components/pkcs11/certificates.h"
#include "components/pkcs11/secret.h"
#include "components/pkcs11/tokens.h"
#include "components/pkcs11/x509_facts.h"
#include "contracts/digest_numbers.h"
#include "platform/com_ptr.h"
#include "platform/utf8_reader.h"

namespace torvel::digest {
namespace {

constexpr LONG kVersionNumber = 0x00010000;
constexpr char16_t kVersionText[] = u"1.0.0";

constexpr LONG kMaxChallengeBytes = 65536;
// The longest text a BSTR holds is below 2^31 characters.
constexpr std::size_t kMaxEncodeBytes = std::size_t{0x7FFFFFF0} / 4 * 3;

// A null BSTR counts as the empty string, so callers need no null check. The length comes from the
// BSTR's own prefix, so embedded zero characters are kept. The view borrows the text and must not
// outlive the BSTR.
std::u16string_view TextOf(BSTR text) {
    return {reinterpret_cast<const char16_t*>(text), text ? SysStringLen(text) : 0};
}

// The new BSTR belongs to the caller of the interface method, who frees it. When allocation fails
// the output is null and the call returns a real failure code, without touching the recorded
// error.
HRESULT PutText(BSTR* out, std::u16string_view text) {
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string Number(LONG value) {
    return std::to_string(value);
}

// The comparison goes byte by byte over UTF-8, so in the "C" locale only ASCII letters match
// across case; other letters must agree exactly.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    const auto it =
        std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
            // Without the cast a UTF-8 byte above 127 could reach tolower as a negative number,
            // which is undefined behaviour.
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return it != text.end();
}

}  // namespace

std::atomic<long>& LiveObjects() {
    // A function-local static is initialised on first use and under the language's own lock, so
    // the first object may be created on any thread.
    static std::atomic<long> count{0};
    return count;
}

CDigest::CDigest() {
    ++LiveObjects();
    LoadedSettings loaded = LoadSettings();
    m_settings = loaded.settings;
    // Reported by the first QueryLastError, which the host asks right after creating us.
    if (!loaded.error.empty())
        m_error = {kErrSettings, loaded.error};
}

CDigest::~CDigest() {
    // The session is closed before this object lets go of the module it came from. The live count
    // drops last, so the library does not look unloadable while either is still held.
    m_session.reset();
    m_spModule.reset();
    --LiveObjects();
}

HRESULT CDigest::Fail(ErrorNumber number, std::string message) {
    // A failed call may be a step of the signature the kept PIN waits for (the digest's text,
    // the digest, the certificate): that signature will not come, so the PIN goes now.
    m_signaturePin.Wipe();
    m_error = {number, std::move(message)};
    return S_OK;
}

HRESULT CDigest::Fail(const pkcs11::Error& error) {
    return Fail(NumberOf(error.kind), error.message);
}

HRESULT CDigest::TokenFail(const pkcs11::Error& error) {
    // Only a missing token discards the session. After any other failure the session stays open
    // and the next call goes on using it.
    if (error.kind == pkcs11::ErrorKind::kNoToken)
        DropToken();
    return Fail(error);
}

HRESULT CDigest::SessionFail(const pkcs11::Error& error) {
    // Other failures say nothing about the session being lost, so they are reported as they are
    // and the session is kept.
    if (error.kind != pkcs11::ErrorKind::kNoToken)
        return Fail(error);
    DropToken();
    if (auto again = EnsureSession(); again.Failed())
        return TokenFail(again);
    // The reopened session has no login of ours, so the failed operation is not retried; the
    // caller is told to log in instead of getting the original error.
    return Fail(pkcs11::ErrorFromRv(CKR_USER_NOT_LOGGED_IN));
}

// Settings and handles survive this. A certificate handle stays usable with a later session
// because SignDigest looks the certificate up again by its bytes.
void CDigest::DropToken() {
    m_signaturePin.Wipe();
    m_session.reset();
    m_bLoggedIn = false;
    m_spModule.reset();
}

bool CDigest::OwnLogin() {
    // Once the token's login has ended, a later one is someone else's.
    m_bLoggedIn = m_bLoggedIn && m_session && m_session->LoggedIn();
    if (!m_bLoggedIn)
        m_signaturePin.Wipe();
    return m_bLoggedIn;
}

bool CDigest::MayUsePrivateObjects() {
    // Reads the session directly, so EnsureSession must have succeeded earlier in the same call.
    return !m_session->NeedsLogin() || OwnLogin();
}

pkcs11::Error CDigest::EnsureSession() {
    // A card pulled out and put back needs a new session (and a new login).
    if (!m_session || !m_session->Alive()) {
        // Cleared before the attempt to open, so a failed attempt does not leave a stale login or
        // PIN behind either.
        m_bLoggedIn = false;
        m_signaturePin.Wipe();
    }
    return pkcs11::EnsureConfiguredSession(m_session, m_spModule, m_settings.module,
                                           m_settings.token);
}

// Equal bytes share one handle, and on_token can turn true but not back. For example,
// LoadCertificate may give handle 1 with on_token false; if SelectCertificate later finds the same
// bytes on the token, it returns 1 again and SignDigest then accepts it.
LONG CDigest::CertificateHandle(std::vector<std::uint8_t> der, bool on_token) {
    for (auto& [handle, certificate] : m_certificates) {
        if (certificate.der == der) {
            certificate.on_token = certificate.on_token || on_token;
            return handle;
        }
    }
    // Certificates, name queries and digests draw from one counter that starts at 1, so a digest
    // handle passed as a certificate is not found, and 0 is left to mean "none".
    const LONG handle = NewHandle();
    m_certificates.emplace(handle, Certificate{std::move(der), on_token});
    return handle;
}

// The pointer stays valid while other certificates are added, because std::map does not move its
// entries and nothing erases from this map. SignDigest relies on that across its token calls.
const CDigest::Certificate* CDigest::FindCertificate(LONG handle) const {
    const auto it = m_certificates.find(handle);
    return it == m_certificates.end() ? nullptr : &it->second;
}

HRESULT CDigest::QueryLastError(LONG* failed, LONG* number, BSTR* message) {
    // The record is not cleared here, so asking twice gives the same answer until another method
    // starts.
    if (!failed || !number || !message)
        return E_POINTER;
    *failed = m_error.number != kErrNone ? 1 : 0;
    *number = m_error.number;
    return PutText(message, Utf8ToUtf16Lossy(m_error.message));
}

HRESULT CDigest::GetVersion(LONG* number, BSTR* version) {
    ClearError();
    if (!number || !version)
        return E_POINTER;
    *number = kVersionNumber;
    return PutText(version, kVersionText);
}

HRESULT CDigest::SetMode(LONG mode) {
    ClearError();
    // A refused mode leaves the previous one in force. LoginWithPin is the one method that
    // consults it, and changing it ends neither the session nor a login.
    if (mode != kModeLogin && mode != kModeCertificate) {
        return Fail(kErrArgument, "Unknown mode " + Number(mode));
    }
    m_nMode = mode;
    return S_OK;
}

HRESULT CDigest::SetOption(LONG index, VARIANT value) {
    ClearError();
    if (index != kOptionOnlyValid && index != kOptionEcdsaRaw) {
        return Fail(kErrArgument, "Unknown option " + Number(index));
    }
    // The type must be exactly VT_I4: a VT_BOOL or VT_I2 holding 1 is refused, not converted.
    if (value.vt != VT_I4 || (value.lVal != 0 && value.lVal != 1)) {
        return Fail(kErrArgument, "Option " + Number(index) + " takes the number 0 or 1");
    }
    if (index == kOptionOnlyValid) {
        m_bOnlyValid = value.lVal == 1;
    } else {
        // The index was checked above, so this branch is the ECDSA option. SignDigest reads the
        // format at each signature, so a change applies from the next one.
        m_ecdsaFormat = value.lVal == 1 ? pkcs11::EcdsaFormat::kRaw : pkcs11::EcdsaFormat::kDer;
    }
    return S_OK;
}

HRESULT CDigest::GetConfiguration(BSTR* configuration) {
    ClearError();
    if (!configuration)
        return E_POINTER;
    return PutText(configuration, Utf8ToUtf16Lossy(ToJson(m_settings)));
}

HRESULT CDigest::SetConfiguration(BSTR configuration) {
    ClearError();
    const auto text = Utf16ToUtf8Strict(TextOf(configuration));
    // Text that is not valid UTF-16 and text that does not parse both end up as no settings, and
    // so give the same error.
    const auto settings = text ? FromJson(*text) : std::nullopt;
    if (!settings)
        return Fail(kErrSettings, "The configuration text is not valid");
    // Setting equal settings again keeps the open session and its login. A difference drops both,
    // and the next call that needs the token opens it under the new settings. Nothing is saved
    // until CommitConfiguration.
    if (*settings != m_settings) {
        DropToken();
        m_settings = *settings;
    }
    return S_OK;
}

HRESULT CDigest::Configure() {
    ClearError();
    // An already open session would hide whether the current settings can open a token, so it is
    // dropped first.
    DropToken();
    if (auto error = EnsureSession(); error.Failed())
        return TokenFail(error);
    // With no token named, the label of the one just opened is taken over, so later sessions look
    // for that token. The label stays in memory until CommitConfiguration.
    if (m_settings.token.empty()) {
        auto token = m_spModule->Token(m_session->Slot());
        if (!token.Ok())
            return TokenFail(token.error());
        m_settings.token = token->label;
    }
    return S_OK;
}

HRESULT CDigest::CommitConfiguration() {
    ClearError();
    // An empty string from SaveSettings means success.
    if (std::string error = SaveSettings(m_settings); !error.empty()) {
        return Fail(kErrSettings, std::move(error));
    }
    return S_OK;
}

HRESULT CDigest::LoginWithPin(BSTR pin, LONG flags) {
    ClearError();
    if (m_nMode != kModeLogin)
        return Fail(kErrArgument, "Logging in needs mode 0");
    // This tests one bit, so kLoginRenew may be combined with it.
    if (!(flags & kLoginUser))
        return Fail(kErrArgument, "Unknown login kind " + Number(flags));
    const std::u16string_view wide = TextOf(pin);
    // One UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair takes four for its two
    // units), so 8 units reserve 24 bytes and the conversion always fits.
    pkcs11::Secret secret(wide.size() * 3);
    if (!Utf16ToUtf8Strict(wide, secret)) {
        return Fail(kErrPinRejected, "The PIN has the wrong length or characters");
    }
    // A successful login may keep no new PIN, so the one from an earlier login has to go here.
    m_signaturePin.Wipe();
    if (auto error = EnsureSession(); error.Failed())
        return TokenFail(error);
    // Only our own login may stand without the PIN: one made by someone else is renewed, so
    // the PIN is checked.
    const bool renew = (flags & kLoginRenew) != 0 || !OwnLogin();
    pkcs11::Error error = m_session->Login(secret.Bytes(), renew);
    if (error.kind == pkcs11::ErrorKind::kNoToken) {
        // The card went away since the session opened; one in the reader now gets the login.
        DropToken();
        if (auto again = EnsureSession(); again.Failed())
            return TokenFail(again);
        // The retry happens once, and always with renewal, since no login of ours exists in the
        // new session and the PIN has to be checked.
        error = m_session->Login(secret.Bytes(), true);
    }
    // Set before the failure is returned, so a rejected attempt also cancels an earlier login. The
    // error judged here is that of the last attempt.
    m_bLoggedIn = !error.Failed();
    if (error.Failed())
        return TokenFail(error);
    // The next signature with a key that asks for the PIN again gets this one; on a reader
    // with a PIN pad the pad asks instead.
    auto asks_again = pkcs11::HasKeyAskingPinPerSignature(*m_session);
    if (!asks_again.Ok())
        return SessionFail(asks_again.error());
    if (*asks_again && !m_session->HasPinPad())
        m_signaturePin.Keep(secret.Bytes());
    return S_OK;
}

// Candidates are collected from the token, narrowed by the filter text, and counted. The count
// covers every match, but a handle is made for the first one only.
HRESULT CDigest::SelectCertificate(BSTR filter, LONG flags, LONG* certificate, LONG* count) {
    ClearError();
    if (!certificate || !count)
        return E_POINTER;
    *certificate = 0;
    *count = 0;
    const auto wanted = Utf16ToUtf8Strict(TextOf(filter));
    if (!wanted)
        return Fail(kErrArgument, "The filter text is not valid");
    if (auto error = EnsureSession(); error.Failed())
        return TokenFail(error);
    const bool may_use_private = MayUsePrivateObjects();
    // Finding keys reads private objects.
    if ((flags & kSelectWithKey) && !may_use_private)
        return Fail(pkcs11::ErrorFromRv(CKR_USER_NOT_LOGGED_IN));

    std::vector<std::vector<std::uint8_t>> candidates;
    if (flags & kSelectWithKey) {
        // Validity is handled inside this search, whereas the other branch filters the results
        // itself.
        auto found = pkcs11::FindSigningCertificates(*m_session, m_bOnlyValid);
        if (!found.Ok())
            return SessionFail(found.error());
        for (auto& item : *found)
            candidates.push_back(std::move(item.certificate.der));
    } else {
        // Without a login of ours the search is limited to public objects, so certificates can
        // still be listed before logging in.
        auto found =
            pkcs11::FindCertificates(*m_session, may_use_private ? pkcs11::Visibility::kAll
                                                                 : pkcs11::Visibility::kPublicOnly);
        if (!found.Ok())
            return SessionFail(found.error());
        for (auto& item : *found) {
            if (!m_bOnlyValid || pkcs11::CurrentlyValid(item.der)) {
                candidates.push_back(std::move(item.der));
            }
        }
    }
    if (!wanted->empty()) {
        // Returning false keeps a certificate. One of the two subject name forms containing the
        // text is enough: "test" keeps a certificate displayed as "Test Signer". A name that
        // cannot be produced counts as no match.
        std::erase_if(candidates, [&](const std::vector<std::uint8_t>& der) {
            for (int form : {kNameDisplay, kNameDistinguished}) {
                const auto name = CertificateName(der, form, kNameOfSubject);
                if (name && ContainsIgnoringCase(*name, *wanted))
                    return false;
            }
            return true;
        });
    }
    // An empty token and a filter that matches nothing give the same error. The check also guards
    // the call to front() below.
    if (candidates.empty())
        return Fail(kErrNoCertificate, "No signing certificate on the token");
    *count = static_cast<LONG>(candidates.size());
    *certificate = CertificateHandle(std::move(candidates.front()), true);
    return S_OK;
}

HRESULT CDigest::GetCertificateData(LONG certificate, VARIANT* data) {
    ClearError();
    if (!data)
        return E_POINTER;
    const Certificate* found = FindCertificate(certificate);
    if (!found)
        return Fail(kErrArgument, "Unknown certificate handle " + Number(certificate));
    return PutBytes(data, found->der);
}

HRESULT CDigest::LoadCertificate(VARIANT data, LONG* certificate) {
    ClearError();
    if (!certificate)
        return E_POINTER;
    *certificate = 0;
    const auto bytes = ByteArrayView::Of(data);
    if (!bytes)
        return Fail(kErrArgument, "The certificate must be a byte array");
    // The bytes are copied because the stored certificate outlives this call and the caller's
    // array.
    std::vector<std::uint8_t> der(bytes->Bytes().begin(), bytes->Bytes().end());
    // Used only as a test that the bytes parse as a certificate; the value itself is dropped.
    if (!pkcs11::PreferenceOf(der))
        return Fail(kErrArgument, "The certificate cannot be read");
    *certificate = CertificateHandle(std::move(der), false);
    return S_OK;
}

HRESULT CDigest::OpenCertificate(LONG certificate, LONG* info) {
    ClearError();
    if (!info)
        return E_POINTER;
    *info = 0;
    if (!FindCertificate(certificate)) {
        return Fail(kErrArgument, "Unknown certificate handle " + Number(certificate));
    }
    *info = NewHandle();
    // Every call makes a new information handle, even for the same certificate, and each is closed
    // separately.
    m_infos.emplace(*info, certificate);
    return S_OK;
}

HRESULT CDigest::CloseCertificate(LONG info) {
    ClearError();
    if (m_infos.erase(info) == 0) {
        return Fail(kErrArgument, "Unknown certificate information handle " + Number(info));
    }
    return S_OK;
}

HRESULT CDigest::GetCertificateName(LONG info, LONG form, LONG flags, BSTR* name) {
    ClearError();
    if (!name)
        return E_POINTER;
    *name = nullptr;
    const auto it = m_infos.find(info);
    if (it == m_infos.end()) {
        return Fail(kErrArgument, "Unknown certificate information handle " + Number(info));
    }
    // No null check is needed: OpenCertificate stores only handles it has found, and certificates
    // are not removed while the object lives.
    const Certificate* certificate = FindCertificate(it->second);
    const auto text = CertificateName(certificate->der, form, flags);
    if (!text) {
        return Fail(kErrArgument,
                    "Unknown name form " + Number(form) + " or party " + Number(flags));
    }
    return PutText(name, Utf8ToUtf16Lossy(*text));
}

// The data is a finished SHA-256 value, not content to be hashed here.
HRESULT CDigest::CreateDigest(LONG kind, VARIANT data, LONG* digest) {
    ClearError();
    if (!digest)
        return E_POINTER;
    *digest = 0;
    if (kind != kDigestSha256)
        return Fail(kErrArgument, "Unknown digest kind " + Number(kind));
    const auto bytes = ByteArrayView::Of(data);
    if (!bytes)
        return Fail(kErrArgument, "The digest must be a byte array");
    // The copy below writes into a fixed array of this size, so a longer input must be refused
    // first.
    if (bytes->Bytes().size() != pkcs11::kSha256Size) {
        return Fail(kErrArgument,
                    "A SHA-256 digest has 32 bytes, not " + std::to_string(bytes->Bytes().size()));
    }
    std::array<std::uint8_t, pkcs11::kSha256Size> value;
    std::copy(bytes->Bytes().begin(), bytes->Bytes().end(), value.begin());
    *digest = NewHandle();
    m_digests.emplace(*digest, value);
    return S_OK;
}

HRESULT CDigest::ReleaseDigest(LONG digest) {
    ClearError();
    // Signing does not consume a digest; it can be signed or verified repeatedly until it is
    // released here.
    if (m_digests.erase(digest) == 0) {
        return Fail(kErrArgument, "Unknown digest handle " + Number(digest));
    }
    return S_OK;
}

HRESULT CDigest::SignDigest(LONG digest, LONG certificate, VARIANT* signature) {
    ClearError();
    // The PIN of the last login serves this signature and no other, whether it is made or not.
    const std::unique_ptr<pkcs11::Secret> pin = m_signaturePin.Take();
    // The kept PIN has already been taken by now, so even a call with a null output uses it up.
    if (!signature)
        return E_POINTER;
    const auto value = m_digests.find(digest);
    if (value == m_digests.end())
        return Fail(kErrArgument, "Unknown digest handle " + Number(digest));
    const Certificate* chosen = FindCertificate(certificate);
    if (!chosen)
        return Fail(kErrArgument, "Unknown certificate handle " + Number(certificate));
    // A certificate that came only from LoadCertificate is refused before the token is touched.
    if (!chosen->on_token)
        return Fail(kErrNoCertificate, "No signing certificate on the token");
    if (auto error = EnsureSession(); error.Failed())
        return TokenFail(error);
    if (!MayUsePrivateObjects())
        return Fail(pkcs11::ErrorFromRv(CKR_USER_NOT_LOGGED_IN));

    // The token is searched again on every signature because the card may have changed since the
    // certificate was selected. Comparing the full bytes ensures the key belongs to the chosen
    // certificate.
    auto certificates = pkcs11::FindCertificates(*m_session);
    if (!certificates.Ok())
        return SessionFail(certificates.error());
    const auto match = std::find_if(certificates->begin(), certificates->end(),
                                    [&](const auto& c) { return c.der == chosen->der; });
    std::optional<pkcs11::PrivateKey> key;
    if (match != certificates->end()) {
        auto found = pkcs11::FindPrivateKey(*m_session, *match);
        if (!found.Ok())
            return SessionFail(found.error());
        key = *found;
    }
    // The key is empty both when the certificate is no longer on the token and when it is there
    // without a private key.
    if (!key)
        return Fail(kErrNoCertificate, "No signing certificate on the token");
    // With such a key and no PIN pad, the first signature after a login uses the kept PIN. A
    // second one finds none and is told the PIN is needed again.
    if (key->always_authenticate && !pin && !m_session->HasPinPad())
        return Fail(pkcs11::PinNeededAgain());
    auto signed_value = pkcs11::SignSha256(*m_session, *key, value->second, m_ecdsaFormat,
                                           pin ? pin->Bytes() : std::span<const char>());
    if (!signed_value.Ok())
        return SessionFail(signed_value.error());
    return PutBytes(signature, *signed_value);
}

HRESULT CDigest::VerifySignature(LONG certificate, LONG digest, VARIANT signature, LONG* result) {
    ClearError();
    // The result is 0 for a valid signature and 1 otherwise. It starts at 1, so a call that fails
    // part way does not read as valid.
    if (!result)
        return E_POINTER;
    *result = 1;
    const Certificate* found = FindCertificate(certificate);
    if (!found)
        return Fail(kErrArgument, "Unknown certificate handle " + Number(certificate));
    const auto value = m_digests.find(digest);
    if (value == m_digests.end())
        return Fail(kErrArgument, "Unknown digest handle " + Number(digest));
    const auto bytes = ByteArrayView::Of(signature);
    if (!bytes)
        return Fail(kErrArgument, "The signature must be a byte array");
    const SignatureCheck check = CheckSha256Signature(found->der, value->second, bytes->Bytes());
    // An error here means the check could not be carried out; a signature that simply does not
    // match leaves it empty and is no failure.
    if (!check.error.empty())
        return Fail(kErrCrypto, check.error);
    *result = check.valid ? 0 : 1;
    return S_OK;
}

HRESULT CDigest::EncodeBytes(VARIANT data, BSTR* text) {
    ClearError();
    if (!text)
        return E_POINTER;
    *text = nullptr;
    const auto bytes = ByteArrayView::Of(data);
    if (!bytes)
        return Fail(kErrArgument, "Only a byte array can be encoded");
    // The limit is 1610612724 bytes, which encode to 2147483632 characters, so the length below
    // still fits a UINT and a BSTR.
    if (bytes->Bytes().size() > kMaxEncodeBytes)
        return Fail(kErrArgument, "Too many bytes to encode");
    // Groups are rounded up: 5 bytes give (5 + 2) / 3 * 4 = 8 characters. The BSTR is allocated
    // uninitialised, and the encoder then fills exactly that many.
    const std::size_t length = Base64EncodedLength(bytes->Bytes().size());
    *text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!*text)
        return E_OUTOFMEMORY;
    Base64Encode(bytes->Bytes(), reinterpret_cast<char16_t*>(*text));
    return S_OK;
}

HRESULT CDigest::DecodeText(BSTR text, VARIANT* data) {
    ClearError();
    if (!data)
        return E_POINTER;
    const std::u16string_view chars = TextOf(text);
    // A document arrives as pieces of a megabyte: each is decoded straight into the array
    // handed back, with no copy between.
    const auto length = Base64DecodedLength(chars);
    // A wrong length is refused before any array is allocated. Eight characters ending in "=="
    // give 8 / 4 * 3 - 2 = 4 bytes.
    if (!length)
        return Fail(kErrBase64, "The text is not valid base64");
    const HRESULT status = PutFilledBytes(
        data, *length, [&](std::uint8_t* bytes) { return Base64DecodeInto(chars, bytes); });
    // Bad characters show up only while decoding; S_FALSE is how that refusal comes back, and it
    // is turned into a recorded error.
    if (status == S_FALSE)
        return Fail(kErrBase64, "The text is not valid base64");
    return status;
}

HRESULT CDigest::GenerateChallenge(LONG count, VARIANT* data) {
    ClearError();
    // A new challenge starts the handshake again: no signature may follow before it is
    // answered, so none is waiting for the kept PIN.
    m_signaturePin.Wipe();
    if (!data)
        return E_POINTER;
    // Checked before the cast below, where a negative count would become an enormous size.
    if (count < 1 || count > kMaxChallengeBytes) {
        return Fail(kErrArgument, "A challenge has 1 to 65536 bytes, not " + Number(count));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    if (RAND_bytes(bytes.data(), count) != 1) {
        // OpenSSL queues errors per thread, so they are cleared to keep a later call from
        // mistaking them for its own.
        ERR_clear_error();
        return Fail(kErrCrypto, "No random bytes are available");
    }
    return PutBytes(data, bytes);
}

}  // namespace torvel::digest
