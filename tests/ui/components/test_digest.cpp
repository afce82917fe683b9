// A signer component for tests of the document buffer and the signing dialog: it sets up
// without a token and codes base64; every other operation answers E_NOTIMPL.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/idigest.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "tests/support/base64.h"
#include "tests/support/class_factory.h"

namespace torvel::test {
namespace {

// Answers the IDigest calls that the document buffer and the signing dialog rely on, with base64
// coding as the only real work. Text that does not decode is not reported through the HRESULT:
// DecodeText returns S_OK and sets failed_, and the caller learns of it by calling QueryLastError
// next. Each call that ends in Succeed() clears that flag, so another call in between loses the
// failure. The exported entry point at the end of the file hands the class out under
// CLSID_CDigest.
class TestDigest final : public ComObject<IDigest> {
  public:
    HRESULT SetMode(LONG) override { return E_NOTIMPL; }
    HRESULT SetConfiguration(BSTR) override { return Succeed(); }
    HRESULT SelectCertificate(BSTR, LONG, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetConfiguration(BSTR* configuration) override {
        *configuration = SysAllocString(u"");
        return Succeed();
    }
    HRESULT SetOption(LONG, VARIANT) override { return Succeed(); }
    // Reports the outcome of the last call that touched failed_. Reading it does not reset it, so
    // asking twice gives the same answer.
    HRESULT QueryLastError(LONG* failed, LONG* number, BSTR* message) override {
        *failed = failed_ ? 1 : 0;
        *number = failed_ ? 1 : 0;
        *message = SysAllocString(failed_ ? u"Not base64" : u"");
        return S_OK;
    }
    HRESULT CommitConfiguration() override { return E_NOTIMPL; }
    HRESULT LoginWithPin(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT GetCertificateData(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT CreateDigest(LONG, VARIANT, LONG*) override { return E_NOTIMPL; }
    HRESULT ReleaseDigest(LONG) override { return E_NOTIMPL; }
    HRESULT SignDigest(LONG, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetVersion(LONG*, BSTR*) override { return E_NOTIMPL; }
    HRESULT OpenCertificate(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT LoadCertificate(VARIANT, LONG*) override { return E_NOTIMPL; }
    HRESULT CloseCertificate(LONG) override { return E_NOTIMPL; }
    HRESULT GetCertificateName(LONG, LONG, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT GenerateChallenge(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Configure() override { return E_NOTIMPL; }
    HRESULT VerifySignature(LONG, LONG, VARIANT, LONG*) override { return E_NOTIMPL; }

    HRESULT EncodeBytes(VARIANT data, BSTR* text) override {
        const auto bytes = ByteArrayView::Of(data);
        // A VARIANT that is no byte array is refused through the HRESULT, and failed_ keeps its
        // earlier value.
        if (!bytes)
            return E_INVALIDARG;
        const std::u16string encoded = EncodeBase64(bytes->Bytes());
        *text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(encoded.data()),
                                  static_cast<UINT>(encoded.size()));
        return Succeed();
    }

    HRESULT DecodeText(BSTR text, VARIANT* data) override {
        // A null BSTR counts as the empty string. The length comes from the BSTR itself, so
        // embedded null characters reach the decoder.
        const std::u16string_view view(text ? text : u"", text ? SysStringLen(text) : 0);
        const auto bytes = DecodeBase64(view);
        if (!bytes) {
            // *data is left untouched here, so the caller must ask QueryLastError before reading
            // it.
            failed_ = true;
            return S_OK;
        }
        Variant decoded = Variant::FromBytes(*bytes);
        *data = decoded.Get();
        // The array now belongs to the caller. Resetting the wrapper to VT_EMPTY without clearing
        // it keeps its destructor from freeing the same array.
        VariantInit(decoded.Ptr());
        return Succeed();
    }

  private:
    HRESULT Succeed() {
        failed_ = false;
        return S_OK;
    }

    bool failed_ = false;
};

}  // namespace
}  // namespace torvel::test

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return torvel::test::GetClassObject<torvel::test::TestDigest>(clsid, CLSID_CDigest, iid,
                                                                  object);
}

// S_FALSE tells COM to keep the module loaded, so no count of live objects is needed.
STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
