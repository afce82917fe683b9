// The signer component: IDigest over a PKCS#11 token and OpenSSL.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/digest/error_numbers.h"
#include "components/digest/settings.h"
#include "components/digest/signature_pin.h"
#include "components/pkcs11/module.h"
#include "components/pkcs11/session.h"
#include "components/pkcs11/signing.h"
#include "contracts/idigest.h"
#include "platform/com_object.h"

namespace torvel::digest {

// Objects alive in the process, for DllCanUnloadNow.
std::atomic<long>& LiveObjects();

class CDigest final : public ComObject<IDigest> {
  public:
    CDigest();
    CDigest(const CDigest&) = delete;
    CDigest& operator=(const CDigest&) = delete;

    HRESULT STDMETHODCALLTYPE SetMode(LONG mode) override;
    HRESULT STDMETHODCALLTYPE SetConfiguration(BSTR configuration) override;
    HRESULT STDMETHODCALLTYPE SelectCertificate(BSTR filter, LONG flags, LONG* certificate,
                                                LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetConfiguration(BSTR* configuration) override;
    HRESULT STDMETHODCALLTYPE SetOption(LONG index, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE QueryLastError(LONG* failed, LONG* number, BSTR* message) override;
    HRESULT STDMETHODCALLTYPE CommitConfiguration() override;
    HRESULT STDMETHODCALLTYPE LoginWithPin(BSTR pin, LONG flags) override;
    HRESULT STDMETHODCALLTYPE GetCertificateData(LONG certificate, VARIANT* data) override;
    HRESULT STDMETHODCALLTYPE CreateDigest(LONG kind, VARIANT data, LONG* digest) override;
    HRESULT STDMETHODCALLTYPE ReleaseDigest(LONG digest) override;
    HRESULT STDMETHODCALLTYPE SignDigest(LONG digest, LONG certificate,
                                         VARIANT* signature) override;
    HRESULT STDMETHODCALLTYPE GetVersion(LONG* number, BSTR* version) override;
    HRESULT STDMETHODCALLTYPE OpenCertificate(LONG certificate, LONG* info) override;
    HRESULT STDMETHODCALLTYPE LoadCertificate(VARIANT data, LONG* certificate) override;
    HRESULT STDMETHODCALLTYPE CloseCertificate(LONG info) override;
    HRESULT STDMETHODCALLTYPE GetCertificateName(LONG info, LONG form, LONG flags,
                                                 BSTR* name) override;
    HRESULT STDMETHODCALLTYPE EncodeBytes(VARIANT data, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE DecodeText(BSTR text, VARIANT* data) override;
    HRESULT STDMETHODCALLTYPE GenerateChallenge(LONG count, VARIANT* data) override;
    HRESULT STDMETHODCALLTYPE Configure() override;
    HRESULT STDMETHODCALLTYPE VerifySignature(LONG certificate, LONG digest, VARIANT signature,
                                              LONG* result) override;

  private:
    ~CDigest() override;

    struct Certificate {
        std::vector<std::uint8_t> der;
        bool on_token = false;
    };

    // Records the error of the current call; the call itself still succeeds.
    HRESULT Fail(ErrorNumber number, std::string message);
    HRESULT Fail(const pkcs11::Error& error);
    void ClearError() { m_error = {}; }

    // Opens the configured token unless a session is open.
    pkcs11::Error EnsureSession();
    // Forgets the module and session, for a new configuration or a token that went away.
    void DropToken();
    // Whether this instance's own login holds in the current session. A login made by anyone
    // else in the process (PKCS#11 shares it across the process) does not count.
    bool OwnLogin();
    // Whether private objects may be read and used: the token needs no login, or ours holds.
    bool MayUsePrivateObjects();
    // A token failure; a token gone is dropped, to be looked for afresh by the next call.
    HRESULT TokenFail(const pkcs11::Error& error);
    // The failure of an operation in the open session. When the token went away and a token
    // is in the reader again (put back, or another card), a new session is opened and the
    // answer is that a login is needed.
    HRESULT SessionFail(const pkcs11::Error& error);

    LONG NewHandle() { return m_nNextHandle++; }
    // The handle of a certificate with these bytes, made on first sight.
    LONG CertificateHandle(std::vector<std::uint8_t> der, bool on_token);
    const Certificate* FindCertificate(LONG handle) const;

    struct LastError {
        ErrorNumber number = kErrNone;
        std::string message;
    } m_error;

    Settings m_settings;
    LONG m_nMode = 0;
    bool m_bOnlyValid = false;
    pkcs11::EcdsaFormat m_ecdsaFormat = pkcs11::EcdsaFormat::kDer;

    std::shared_ptr<pkcs11::Module> m_spModule;
    std::optional<pkcs11::Session> m_session;
    bool m_bLoggedIn = false;
    SignaturePin m_signaturePin;

    LONG m_nNextHandle = 1;
    std::map<LONG, Certificate> m_certificates;
    std::map<LONG, LONG> m_infos;  // information handle -> certificate handle
    std::map<LONG, std::array<std::uint8_t, pkcs11::kSha256Size>> m_digests;
};

}  // namespace torvel::digest
