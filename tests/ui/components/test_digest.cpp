// A signer component for tests of the document buffer and the signing dialog: it sets up
// without a token and codes base64; every other operation answers E_NOTIMPL.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/idigest.h"
#include "platform/com_ptr.h"
#include "tests/support/class_factory.h"

namespace torvel::test {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Encode(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; i += 3) {
        const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < count ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < count ? bytes[i + 2] : 0);
        out.push_back(kAlphabet[(chunk >> 18) & 63]);
        out.push_back(kAlphabet[(chunk >> 12) & 63]);
        out.push_back(i + 1 < count ? kAlphabet[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < count ? kAlphabet[chunk & 63] : '=');
    }
    return out;
}

bool Decode(std::u16string_view text, std::vector<std::uint8_t>* out) {
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t padding = 0;
    for (char16_t c : text) {
        if (c == u'=') {
            ++padding;
            continue;
        }
        const auto index = c < 128 ? kAlphabet.find(static_cast<char>(c)) : std::string_view::npos;
        if (index == std::string_view::npos || padding)
            return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(index);
        if (++count == 4) {
            out->push_back(static_cast<std::uint8_t>(bits >> 16));
            out->push_back(static_cast<std::uint8_t>(bits >> 8));
            out->push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 1 || padding > 2)
        return false;
    if (count == 2)
        out->push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        out->push_back(static_cast<std::uint8_t>(bits >> 10));
        out->push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return true;
}

class TestDigest final : public IDigest, public RefCounted {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IDigest) {
            AddRefImpl();
            *object = static_cast<IDigest*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override { return ReleaseImpl(); }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT SetMode(LONG) override { return E_NOTIMPL; }
    HRESULT SetConfiguration(BSTR) override { return Succeed(); }
    HRESULT SelectCertificate(BSTR, LONG, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetConfiguration(BSTR* configuration) override {
        *configuration = SysAllocString(u"");
        return Succeed();
    }
    HRESULT SetOption(LONG, VARIANT) override { return Succeed(); }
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
        if (!bytes)
            return E_INVALIDARG;
        const std::string encoded = Encode(bytes->Bytes().data(), bytes->Bytes().size());
        const std::u16string wide(encoded.begin(), encoded.end());
        *text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return Succeed();
    }

    HRESULT DecodeText(BSTR text, VARIANT* data) override {
        std::vector<std::uint8_t> bytes;
        const std::u16string_view view(text ? text : u"", text ? SysStringLen(text) : 0);
        if (!Decode(view, &bytes)) {
            failed_ = true;
            return S_OK;
        }
        Variant decoded = Variant::FromBytes(bytes);
        *data = decoded.Get();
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

STDAPI DllCanUnloadNow() {
    return S_FALSE;
}
