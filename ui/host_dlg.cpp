#include "ui/host_dlg.h"

#include <utility>

#include "contracts/control_settings.h"
#include "contracts/ilent_document.h"
#include "contracts/isigned_document_parts.h"
#include "ui/dialog_resource.h"

namespace torvel {
namespace {

constexpr unsigned kReadyTimer = 300;
constexpr unsigned kReadyIntervalMs = 1000;
// The strip under the control that holds the buttons, and the buttons in it.
constexpr int kButtonStrip = 50;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 30;
constexpr int kButtonTop = 40;
// How far each button's left edge lies from the client area's right edge.
constexpr int kOkFromRight = 260;
constexpr int kCancelFromRight = 130;

WindowRect ButtonRect(const WindowRect& client, int from_right) {
    const int left = client.right - from_right;
    const int top = client.bottom - kButtonTop;
    return {left, top, left + kButtonWidth, top + kButtonHeight};
}

}  // namespace

HRESULT CreateSigningControl(ComPtr<ISigningControl>* control) {
    return CreateRunningComponent(CLSID_CSigningControl, control);
}

CHostDlg::CHostDlg(DocumentBuffer* buffer) : CHostDlg(buffer, CreateSigningControl) {}

CHostDlg::CHostDlg(DocumentBuffer* buffer, ControlFactory factory)
    : m_factory(std::move(factory)), m_pBuffer(buffer) {}

int CHostDlg::DoModal(WindowHandle owner) {
    return RunModalDialog(kSigningDialog, *this, owner);
}

bool CHostDlg::OnInitDialog(DialogWindow& window) {
    WindowRect host = window.ClientRect();
    host.bottom -= kButtonStrip;
    m_wndActiveX = window.CreateHostWindow(host);
    if (!m_wndActiveX) {
        Fail(window, {DialogError::Kind::kHostWindow, E_FAIL, "m_wndActiveX.Create() failed"});
        return true;
    }
    ComPtr<ISigningControl> created;
    if (FAILED(m_factory(&created)))
        created.Reset();
    if (created)
        window.AttachControl(m_wndActiveX, created.Get());
    m_pControl = std::move(created);

    ComPtr<ISigningControl> control;
    HRESULT hr = QueryControl(&control);
    if (SUCCEEDED(hr))
        hr = StartControl(*control.Get());
    if (FAILED(hr)) {
        Fail(window, {DialogError::Kind::kControlCall, hr, {}});
        return true;
    }
    Layout(window);
    if (WindowHandle ok = window.Item(kIdOk))
        window.Enable(ok, false);
    window.SetTimer(kReadyTimer, kReadyIntervalMs);
    window.BringToFront();
    return true;
}

HRESULT CHostDlg::StartControl(ISigningControl& control) const {
    // In this order; the first failure stops the start.
    const std::function<HRESULT()> calls[] = {
        [&] { return control.ShowDocumentView(kPartShown); },
        [&] { return control.ShowCertificateView(kPartShown); },
        [&] { return control.ShowPinEntry(kPartShown); },
        [&] { return control.ShowSignButton(kPartShown); },
        [&] { return control.ShowStatusLine(kPartShown); },
        [&] { return control.SetFirstPage(0); },
        [&] { return control.SetDetachedSignature(kSignatureAttached); },
        [&] { return control.SetZoom(kZoomFitWidth, 0.0); },
        [&] {
            const LONG masks[] = {kSigningKeyUsageMask};
            Variant filter = Variant::FromLongs(masks);
            if (filter.IsEmpty())
                return E_OUTOFMEMORY;
            return control.SetCertificateFilter(kFilterKeyUsage, filter.Get());
        },
        [&] {
            // Lent, not copied: a control that reads it in place keeps it so for as long as it
            // is held, any other copies what it keeps.
            const LentBytes document(m_pBuffer->Bytes());
            if (document.IsEmpty())
                return E_OUTOFMEMORY;
            ComPtr<ILentDocument> lent;
            if (SUCCEEDED(control.QueryInterface(IID_ILentDocument, lent.PutVoid())) && lent)
                return lent->LoadLentDocument(document.Get());
            return control.LoadDocument(document.Get());
        },
    };
    for (const auto& call : calls) {
        if (const HRESULT hr = call(); FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CHostDlg::QueryControl(ComPtr<ISigningControl>* control) const {
    control->Reset();
    if (!m_pControl)
        return E_POINTER;
    const HRESULT hr = m_pControl.As(control);
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !*control))
        return E_POINTER;
    return hr;
}

void CHostDlg::Layout(DialogWindow& window) {
    const WindowRect client = window.ClientRect();
    if (m_wndActiveX) {
        window.Move(m_wndActiveX,
                    {client.left, client.top, client.right, client.bottom - kButtonStrip}, true);
    }
    if (WindowHandle ok = window.Item(kIdOk))
        window.Move(ok, ButtonRect(client, kOkFromRight), true);
    if (WindowHandle cancel = window.Item(kIdCancel)) {
        window.Move(cancel, ButtonRect(client, kCancelFromRight), true);
    }
}

void CHostDlg::OnSize(DialogWindow& window) {
    Layout(window);
    if (WindowHandle ok = window.Item(kIdOk))
        window.Invalidate(ok, false);
}

void CHostDlg::OnTimer(DialogWindow& window, unsigned) {
    ComPtr<ISigningControl> control;
    HRESULT hr = QueryControl(&control);
    VARIANT_BOOL ready = VARIANT_FALSE;
    if (SUCCEEDED(hr))
        hr = control->IsReady(&ready);
    if (FAILED(hr)) {
        Fail(window, {DialogError::Kind::kControlCall, hr, {}});
        return;
    }
    // Once enabled, OK stays enabled.
    if (ready == VARIANT_TRUE) {
        if (WindowHandle ok = window.Item(kIdOk))
            window.Enable(ok, true);
    }
}

void CHostDlg::OnCommand(DialogWindow& window, int id) {
    if (id == kIdOk) {
        OnOk(window);
    } else if (id == kIdCancel) {
        window.EndDialog(kIdCancel);
    }
}

// The signed document replaces the buffer only once it has arrived whole; until then the
// buffer keeps the document the user was shown. Every way out of here ends the dialog, so its
// window goes at once rather than stand unanswering while a large document is handed over. A
// control that signed the buffer's bytes in place hands back only what surrounds them, so the
// document is not copied again. The control goes before the buffer changes: one that was lent
// the buffer may read it for as long as it is held.
void CHostDlg::OnOk(DialogWindow& window) {
    window.Hide();
    Variant head;
    Variant tail;
    Variant document;
    HRESULT hr = SaveSignedParts(&head, &tail);
    const bool surrounds = hr == S_OK;
    if (hr == S_FALSE)
        hr = SaveSignedDocument(&document);
    ReleaseControl(window);
    if (FAILED(hr)) {
        Fail(window, {DialogError::Kind::kControlCall, hr, {}});
        return;
    }
    if (surrounds ? StoreParts(window, head, tail) : StoreDocument(window, document))
        window.EndDialog(kIdOk);
}

HRESULT CHostDlg::SaveSignedParts(Variant* head, Variant* tail) const {
    ComPtr<ISignedDocumentParts> parts;
    if (!m_pControl || FAILED(m_pControl.As(&parts)) || !parts)
        return S_FALSE;
    // Lent, as for LoadDocument: the control compares it with the document it signed.
    const LentBytes document(m_pBuffer->Bytes());
    if (document.IsEmpty())
        return E_OUTOFMEMORY;
    return parts->SaveDocumentParts(document.Get(), head->Put(), tail->Put());
}

HRESULT CHostDlg::SaveSignedDocument(Variant* document) const {
    ComPtr<ISigningControl> control;
    HRESULT hr = QueryControl(&control);
    if (SUCCEEDED(hr))
        hr = control->SaveDocument(document->Put());
    return hr;
}

bool CHostDlg::StoreParts(DialogWindow& window, const Variant& head, const Variant& tail) {
    const auto head_bytes = ByteArrayView::Of(head.Get());
    const auto tail_bytes = ByteArrayView::Of(tail.Get());
    if (!head_bytes || !tail_bytes) {
        Fail(window, {DialogError::Kind::kControlCall, DISP_E_TYPEMISMATCH, {}});
        return false;
    }
    const std::size_t held = m_pBuffer->Bytes().size();
    const std::size_t added = head_bytes->Bytes().size() + tail_bytes->Bytes().size();
    const std::size_t size = added > SIZE_MAX - held ? SIZE_MAX : held + added;
    return Store(window, size,
                 [&] { return m_pBuffer->Surround(head_bytes->Bytes(), tail_bytes->Bytes()); });
}

bool CHostDlg::StoreDocument(DialogWindow& window, const Variant& document) {
    const auto bytes = ByteArrayView::Of(document.Get());
    if (!bytes) {
        Fail(window, {DialogError::Kind::kControlCall, DISP_E_TYPEMISMATCH, {}});
        return false;
    }
    return Store(window, bytes->Bytes().size(), [&] { return m_pBuffer->Assign(bytes->Bytes()); });
}

bool CHostDlg::Store(DialogWindow& window, std::size_t size, const std::function<bool()>& store) {
    if (size > m_pBuffer->MaxBytes()) {
        Fail(window, {DialogError::Kind::kDocumentTooLarge, E_INVALIDARG, {}});
        return false;
    }
    if (!store()) {
        Fail(window, {DialogError::Kind::kControlCall, E_OUTOFMEMORY, {}});
        return false;
    }
    return true;
}

void CHostDlg::OnDestroy(DialogWindow& window) {
    ReleaseControl(window);
}

void CHostDlg::ReleaseControl(DialogWindow& window) {
    m_pControl.Reset();
    if (m_wndActiveX && window.DestroyChild(m_wndActiveX))
        m_wndActiveX = nullptr;
}

void CHostDlg::Fail(DialogWindow& window, DialogError error) {
    if (!m_error)
        m_error = std::move(error);
    window.EndDialog(kDialogFailed);
}

}  // namespace torvel
