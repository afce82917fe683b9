#include "signer/signer_context.h"

#include "platform/system.h"
#include "platform/utf8.h"

namespace torvel {

CSignerContext::~CSignerContext() {
    if (m_bCreated) {
        m_spDigest.Reset();
        m_bCreated = false;
        CoUninitialize();
    }
}

void CSignerContext::AddRef() {
    ++m_nRefCount;
}

void CSignerContext::Release() {
    --m_nRefCount;
    if (m_nRefCount > 0)
        return;
    if (!m_bCreated)
        return;
    m_bCreated = false;
    m_spDigest.Reset();
    CoUninitialize();
}

TorvelError CSignerContext::CreateComponent() {
    m_spDigest.Reset();
    ComPtr<IUnknown> unknown;
    HRESULT hr =
        CoCreateInstance(CLSID_CDigest, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid());
    if (SUCCEEDED(hr))
        hr = OleRun(unknown.Get());
    if (SUCCEEDED(hr))
        hr = unknown.As(&m_spDigest);
    if (FAILED(hr))
        m_spDigest.Reset();
    return ErrorFromHResult(hr);
}

TorvelError CSignerContext::EnsureInstance() {
    if (m_bCreated)
        return TorvelError::None();
    CoInitialize(nullptr);
    if (auto error = CreateComponent(); error.Failed())
        return error;
    if (auto error = CheckComponentError(); error.Failed())
        return error;
    for (LONG index : {0, 1}) {
        if (auto error = Checked(m_spDigest->SetOption(index, Variant::FromLong(0).Get()));
            error.Failed()) {
            return error;
        }
    }
    if (auto error = ReloadConfiguration(); error.Failed())
        return error;
    m_bCreated = true;
    return TorvelError::None();
}

TorvelError CSignerContext::ReloadConfiguration() {
    Bstr configuration;
    if (auto error = Checked(m_spDigest->GetConfiguration(configuration.Put())); error.Failed()) {
        return error;
    }
    return Checked(m_spDigest->SetConfiguration(configuration.Get()));
}

TorvelError CSignerContext::Checked(HRESULT status) {
    if (FAILED(status))
        return TorvelError::FromCode(ERR_COM_CALL);
    return CheckComponentError();
}

TorvelError CSignerContext::CheckComponentError() {
    return ComponentError(ERR_COM_CALL);
}

TorvelError CSignerContext::ComponentError(std::int32_t flagged_code) {
    LONG failed = 0;
    LONG number = 0;
    Bstr message;
    if (FAILED(m_spDigest->QueryLastError(&failed, &number, message.Put()))) {
        return TorvelError::FromCode(ERR_COM_CALL);
    }
    if (failed != 0)
        return {flagged_code, Utf16ToUtf8(message.View())};
    return TorvelError::None();
}

TorvelError CSignerContext::ErrorFromHResult(HRESULT status) {
    if (status == S_OK)
        return TorvelError::None();
    return {ERR_COM_CALL, Utf16ToUtf8(SystemStatusText(status))};
}

std::string CSignerContext::Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            const bool paired = cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                                text[i + 1] <= 0xDFFF;
            if (!paired)
                continue;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace torvel
