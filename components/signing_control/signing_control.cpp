/*
 * Turns the caller's COM calls into changes of one shared SigningState and keeps a Qt widget
 * showing it. Loading a document, setting the filter or changing the view writes to the state and
 * then refreshes the widget if there is one, so what is set before the widget exists is picked up
 * when it is created. The widget does the signing and stores the outcome in the same state, where
 * SaveDocument, SaveDocumentParts and IsReady look for it. Loading another document takes that
 * outcome away again.
 */
#include "components/signing_control/signing_control.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "components/signing_control/translations.h"
#include "contracts/control_settings.h"
#include "platform/com_ptr.h"
#include "platform/memory.h"

namespace torvel::signing_control {
namespace {

constexpr double kLargestZoom = 16.0;

}  // namespace

CSigningControl::CSigningControl() : m_state(std::make_shared<SigningState>()) {}

CSigningControl::~CSigningControl() {
    // Null when no widget was made or its Qt parent has deleted it already; deleting null does
    // nothing.
    delete m_widget.data();
}

void CSigningControl::Refresh() {
    if (m_widget)
        m_widget->Refresh();
}

HRESULT CSigningControl::LoadDocument(VARIANT document) {
    const auto bytes = ByteArrayView::Of(document);
    if (!bytes)
        return E_INVALIDARG;
    // The one copy the interface asks for: the caller's array is its own after this call. It is
    // made before the window shows, so into pages made present first.
    Bytes copy;
    copy.reserve(bytes->Bytes().size());
    PreparePagesForWriting(copy.data(), bytes->Bytes().size());
    copy.assign(bytes->Bytes().begin(), bytes->Bytes().end());
    m_state->Load(DocumentBytes::Own(std::move(copy)));
    Refresh();
    return S_OK;
}

HRESULT CSigningControl::LoadLentDocument(VARIANT document) {
    const auto bytes = ByteArrayView::Of(document);
    if (!bytes)
        return E_INVALIDARG;
    // No copy is made: the state views the caller's array itself, which must stay alive and
    // unchanged while the state holds the document.
    m_state->Load(DocumentBytes::Lend(bytes->Bytes()));
    Refresh();
    return S_OK;
}

HRESULT CSigningControl::SaveDocument(VARIANT* document) {
    if (!document)
        return E_POINTER;
    if (!m_state->Signed())
        return E_UNEXPECTED;
    // The one copy the interface asks for: the signed document written straight into the
    // array handed back, the original document's bytes among it.
    const pdf::BytePieces& pieces = m_state->Result()->cms;
    Variant result =
        Variant::FromBytes(pieces.Size(), [&](std::uint8_t* out) { pieces.CopyTo(out); });
    if (result.IsEmpty())
        return E_OUTOFMEMORY;
    VariantClear(document);
    *document = *result.Ptr();
    // The plain copy above gave the array to the caller's variant; resetting the local one keeps
    // two variants from owning it.
    VariantInit(result.Ptr());
    return S_OK;
}

HRESULT CSigningControl::SaveDocumentParts(VARIANT document, VARIANT* head, VARIANT* tail) {
    if (!head || !tail)
        return E_POINTER;
    const auto lent = ByteArrayView::Of(document);
    if (!lent)
        return E_INVALIDARG;
    if (!m_state->Signed())
        return E_UNEXPECTED;
    // The caller builds the signed document around its own bytes, so they must be, byte for
    // byte, the ones signed here.
    const pdf::BytePieces& pieces = m_state->Result()->cms;
    // Sizes are compared first, so memcmp stays within both arrays, and the pointer test spares a
    // lent document the comparison. A mismatch gives S_FALSE, which is a success code: callers
    // must look for S_OK itself, as head and tail are untouched then.
    const std::span<const std::uint8_t> held = lent->Bytes();
    // Lent bytes are the signed ones where they lie; anything else is compared.
    if (pieces.body.size() != held.size() ||
        (!held.empty() && pieces.body.data() != held.data() &&
         std::memcmp(pieces.body.data(), held.data(), held.size()) != 0)) {
        return S_FALSE;
    }
    Variant before = Variant::FromBytes(pieces.head);
    Variant after = Variant::FromBytes(pieces.tail);
    // Both parts exist before either output is cleared, so a failed allocation leaves the caller's
    // variants as they were.
    if (before.IsEmpty() || after.IsEmpty())
        return E_OUTOFMEMORY;
    VariantClear(head);
    VariantClear(tail);
    *head = before.Detach();
    *tail = after.Detach();
    return S_OK;
}

HRESULT CSigningControl::SetCertificateFilter(LONG kind, VARIANT values) {
    if (kind != kFilterKeyUsage || values.vt != (VT_ARRAY | VT_I4) || !values.parray ||
        SafeArrayGetDim(values.parray) != 1 ||
        SafeArrayGetElemsize(values.parray) != sizeof(LONG)) {
        return E_INVALIDARG;
    }
    LONG lower = 0;
    LONG upper = -1;
    void* data = nullptr;
    if (FAILED(SafeArrayGetLBound(values.parray, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(values.parray, 1, &upper)) ||
        FAILED(SafeArrayAccessData(values.parray, &data))) {
        return E_INVALIDARG;
    }
    const auto* masks = static_cast<const LONG*>(data);
    CertificateFilter filter;
    // The data pointer is at the first element whatever the lower bound, so bounds 5 to 7 give i =
    // 0, 1, 2 and three masks. An empty array has its upper bound one below the lower and gives an
    // empty filter.
    for (LONG i = 0; i <= upper - lower; ++i)
        filter.masks.push_back(static_cast<std::uint32_t>(masks[i]));
    SafeArrayUnaccessData(values.parray);
    m_state->SetFilter(std::move(filter));
    Refresh();
    return S_OK;
}

HRESULT CSigningControl::SetFirstPage(LONG page) {
    // Pages count from 0. A number past the end is accepted here, and the widget clamps it when it
    // shows the page.
    if (page < 0)
        return E_INVALIDARG;
    m_state->view.first_page = static_cast<int>(page);
    Refresh();
    return S_OK;
}

HRESULT CSigningControl::Show(bool ViewSettings::*part, LONG show) {
    m_state->view.*part = show != 0;
    Refresh();
    return S_OK;
}

HRESULT CSigningControl::ShowDocumentView(LONG show) {
    return Show(&ViewSettings::document, show);
}
HRESULT CSigningControl::ShowCertificateView(LONG show) {
    return Show(&ViewSettings::certificate, show);
}
HRESULT CSigningControl::ShowPinEntry(LONG show) {
    return Show(&ViewSettings::pin_entry, show);
}
HRESULT CSigningControl::ShowStatusLine(LONG show) {
    return Show(&ViewSettings::status_line, show);
}
HRESULT CSigningControl::ShowSignButton(LONG show) {
    return Show(&ViewSettings::sign_button, show);
}

HRESULT CSigningControl::SetZoom(LONG mode, double factor) {
    if (mode == kZoomFitWidth) {
        m_state->view.fit_width = true;
    } else if (mode == kZoomFactor && std::isfinite(factor) && factor > 0 &&
               factor <= kLargestZoom) {
        m_state->view.fit_width = false;
        m_state->view.zoom = factor;
    } else {
        return E_INVALIDARG;
    }
    Refresh();
    return S_OK;
}

HRESULT CSigningControl::SetDetachedSignature(LONG detached) {
    m_state->detached = detached != 0;
    return S_OK;
}

HRESULT CSigningControl::IsReady(VARIANT_BOOL* ready) {
    if (!ready)
        return E_POINTER;
    *ready = m_state->Signed() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CSigningControl::CreateWidget(QWidget* parent, QWidget** widget) {
    if (!widget)
        return E_POINTER;
    *widget = nullptr;
    // One widget at a time; the QPointer turns null when Qt deletes the widget, and another may be
    // made then.
    if (m_widget)
        return E_UNEXPECTED;
    // Done before the widget is built, because its constructor already translates its labels with
    // tr().
    InstallTranslations(m_state->Output().language);
    m_widget = new (std::nothrow) SigningWidget(m_state, parent);
    if (!m_widget)
        return E_OUTOFMEMORY;
    *widget = m_widget.data();
    return S_OK;
}

}  // namespace torvel::signing_control
