// The signing control: shows a document and the signer's certificate, takes the PIN and signs
// the document on the token, a PDF as a signed PDF and anything else into a CMS SignedData,
// which SaveDocument hands back (or, to a caller that holds the document, only what surrounds
// it). A caller that keeps its document for as long as it holds the control may lend it rather
// than have it copied.
#pragma once

#include <QPointer>

#include <memory>

#include "components/signing_control/signing_state.h"
#include "components/signing_control/signing_widget.h"
#include "contracts/ilent_document.h"
#include "contracts/isigned_document_parts.h"
#include "contracts/isigning_control.h"
#include "platform/com_object.h"
#include "platform/posix/qt/control_widget.h"

namespace torvel::signing_control {

class CSigningControl final
    : public ComObject<ISigningControl, IControlWidget, ISignedDocumentParts, ILentDocument> {
  public:
    CSigningControl();
    CSigningControl(const CSigningControl&) = delete;
    CSigningControl& operator=(const CSigningControl&) = delete;

    HRESULT LoadDocument(VARIANT document) override;
    HRESULT SaveDocument(VARIANT* document) override;
    HRESULT SetCertificateFilter(LONG kind, VARIANT values) override;
    HRESULT SetFirstPage(LONG page) override;
    HRESULT ShowDocumentView(LONG show) override;
    HRESULT ShowCertificateView(LONG show) override;
    HRESULT ShowPinEntry(LONG show) override;
    HRESULT ShowStatusLine(LONG show) override;
    HRESULT ShowSignButton(LONG show) override;
    HRESULT SetZoom(LONG mode, double factor) override;
    HRESULT SetDetachedSignature(LONG detached) override;
    HRESULT IsReady(VARIANT_BOOL* ready) override;

    HRESULT CreateWidget(QWidget* parent, QWidget** widget) override;

    HRESULT SaveDocumentParts(VARIANT document, VARIANT* head, VARIANT* tail) override;

    HRESULT LoadLentDocument(VARIANT document) override;

  private:
    ~CSigningControl() override;
    HRESULT Show(bool ViewSettings::*part, LONG show);
    void Refresh();

    std::shared_ptr<SigningState> m_state;
    QPointer<SigningWidget> m_widget;
};

}  // namespace torvel::signing_control
