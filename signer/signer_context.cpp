/*
 * Turns the two ways a component call can fail, a bad HRESULT and an error the component flags
 * itself, into one TorvelError. EnsureInstance initialises COM, creates the component, sets two
 * options to 0 and reloads the configuration, and sets m_bCreated only after all of that
 * succeeded. Release and the destructor read that flag to decide whether a component and a COM
 * initialisation are theirs to undo. Option and configuration calls pass through Checked, which
 * looks at the status first and then at the last error.
 */
#include "signer/signer_context.h"

#include "contracts/digest_numbers.h"
#include "platform/status_text.h"
#include "platform/utf8.h"

namespace torvel {

CSignerContext::~CSignerContext() {
    if (m_bCreated) {
        // The component goes before CoUninitialize: left to the member's own destructor, its
        // interface would be released after COM had shut down.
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
    // With the flag cleared, the next EnsureInstance builds the component again and the destructor
    // does not call CoUninitialize a second time.
    m_bCreated = false;
    m_spDigest.Reset();
    CoUninitialize();
}

TorvelError CSignerContext::CreateComponent() {
    return ErrorFromHResult(CreateRunningComponent(CLSID_CDigest, &m_spDigest));
}

TorvelError CSignerContext::EnsureInstance() {
    if (m_bCreated)
        return TorvelError::None();
    CoInitialize(nullptr);
    if (auto error = CreateComponent(); error.Failed())
        return error;
    if (auto error = CheckComponentError(); error.Failed())
        return error;
    for (LONG index : {kOptionOnlyValid, kOptionEcdsaRaw}) {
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

namespace {

// The code of a PIN failure the component flags, or `otherwise`.
std::int32_t PinCode(LONG number, std::int32_t otherwise) {
    switch (number) {
        case kErrorWrongPin:
            return ERR_LOGIN_FAILED;
        case kErrorPinFinalTry:
            return ERR_PIN_FINAL_TRY;
        case kErrorPinBlocked:
            return ERR_PIN_BLOCKED;
        default:
            return otherwise;
    }
}

}  // namespace

TorvelError CSignerContext::ComponentError(std::int32_t flagged_code, bool pin_codes) {
    LONG failed = 0;
    LONG number = 0;
    Bstr message;
    if (FAILED(m_spDigest->QueryLastError(&failed, &number, message.Put()))) {
        return TorvelError::FromCode(ERR_COM_CALL);
    }
    if (failed != 0) {
        return {pin_codes ? PinCode(number, flagged_code) : flagged_code,
                Utf16ToUtf8Lossy(message.View())};
    }
    return TorvelError::None();
}

TorvelError CSignerContext::ErrorFromHResult(HRESULT status) {
    // Stricter than Checked: S_FALSE passes FAILED as a success but becomes an error here.
    if (status == S_OK)
        return TorvelError::None();
    return {ERR_COM_CALL, Utf16ToUtf8Lossy(SystemStatusText(status))};
}

}  // namespace torvel
