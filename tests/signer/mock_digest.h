// A GoogleMock signer component whose default actions behave like a working component: it
// records every call with its arguments, hands out real texts and arrays (so leaks and double
// frees show under the sanitizers), and fails one chosen call by status or by a flagged error.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "contracts/idigest.h"
#include "platform/com_object.h"

namespace torvel::test {

// One planned failure. `at` counts the calls recorded since the log was last cleared.
struct Fault {
    std::size_t at = 0;
    // The call returns this status, or, when `flagged`, the QueryLastError call at `at`
    // answers `flag`, `number` and `message` instead.
    HRESULT status = E_FAIL;
    bool flagged = false;
    LONG flag = 1;
    LONG number = 0;
    std::optional<std::u16string> message;
};

// What the mocks share: the call log, the planned fault and what the component answers.
struct Recorder {
    std::vector<std::string> calls;
    std::optional<Fault> fault;

    std::u16string version = u"1.2.3";
    std::u16string configuration = u"cfg=1";
    std::u16string certificate_name = u"CN=Signer";
    std::string certificate_bytes = "cert-der";
    std::string signature_bytes = "signature";
    std::string challenge_bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    LONG verify_result = 0;

    // Logs a call and tells the status it returns.
    HRESULT Enter(std::string call);
    // Whether the QueryLastError just logged answers the fault's values.
    bool Flags() const;
};

// Handles the component hands out.
constexpr LONG kCertificateHandle = 41;
constexpr LONG kDigestHandle = 77;
constexpr LONG kLoadedCertificateHandle = 55;
constexpr LONG kInfoHandle = 66;

// How a VARIANT argument appears in the log: "empty", "I4:n", a byte array as 'text' when
// printable, "zeros[n]" when all zero, "bytes[n]" otherwise; a lower bound other than 0 is
// shown before the size, as in "@1[3]'abc'".
std::string Describe(const VARIANT& value);

class MockDigest : public NoDispatch<IDigest> {
  public:
    explicit MockDigest(Recorder& recorder);

    // References are counted but the test owns the object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    MOCK_METHOD(HRESULT, SetMode, (LONG mode), (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, SetConfiguration, (BSTR configuration),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, SelectCertificate,
                (BSTR filter, LONG flags, LONG* certificate, LONG* count),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, GetConfiguration, (BSTR * configuration),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, SetOption, (LONG index, VARIANT value),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, QueryLastError, (LONG * failed, LONG* number, BSTR* message),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, CommitConfiguration, (), (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, LoginWithPin, (BSTR pin, LONG flags),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, GetCertificateData, (LONG certificate, VARIANT* data),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, CreateDigest, (LONG kind, VARIANT data, LONG* digest),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, ReleaseDigest, (LONG digest), (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, SignDigest, (LONG digest, LONG certificate, VARIANT* signature),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, GetVersion, (LONG * number, BSTR* version),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, OpenCertificate, (LONG certificate, LONG* info),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, LoadCertificate, (VARIANT data, LONG* certificate),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, CloseCertificate, (LONG info), (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, GetCertificateName, (LONG info, LONG form, LONG flags, BSTR* name),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, EncodeBytes, (VARIANT data, BSTR* text),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, DecodeText, (BSTR text, VARIANT* data),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, GenerateChallenge, (LONG count, VARIANT* data),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, Configure, (), (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, VerifySignature,
                (LONG certificate, LONG digest, VARIANT signature, LONG* result),
                (override, Calltype(STDMETHODCALLTYPE)));

    ULONG references = 0;
    // Whether QueryInterface offers IDigest.
    bool offers_digest = true;
};

// The class object registered for the signer's class id: each creation hands out the next
// prepared mock, or fails with `status`.
class DigestFactory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    std::deque<MockDigest*> instances;
    HRESULT status = S_OK;
    ULONG references = 0;
};

}  // namespace torvel::test
