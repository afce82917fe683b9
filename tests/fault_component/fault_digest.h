// The fault-injection signer component: a complete, predictable IDigest whose every call can be
// made to fail, flag an error or hand back a chosen value by the script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contracts/idigest.h"
#include "platform/com_object.h"
#include "tests/fault_component/script.h"

namespace torvel::fault {

class FaultDigest final : public ComObject<IDigest> {
  public:
    // `pending` is an error that QueryLastError reports before the first call.
    FaultDigest(int instance, std::optional<FlaggedError> pending);
    ~FaultDigest() override;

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
    // Logs and counts the call, clears the error of the previous call, and returns the plan.
    Plan Begin(std::string_view operation, std::string_view arguments = {});
    // Ends a call that ran: the script's flagged error, if any, becomes the pending one.
    HRESULT Finish(const Plan& plan);
    void Flag(LONG number, std::u16string_view message);

    const int instance_;
    std::optional<FlaggedError> pending_;
    std::u16string configuration_;
};

}  // namespace torvel::fault
