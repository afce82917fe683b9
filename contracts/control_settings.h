// The numbers the host and the signing control exchange through ISigningControl: the values of
// its start-up settings.
#pragma once

#include "platform/com.h"

namespace torvel {

// ShowDocumentView, ShowCertificateView, ShowPinEntry, ShowSignButton, ShowStatusLine.
inline constexpr LONG kPartShown = -1;
inline constexpr LONG kPartHidden = 0;

// SetDetachedSignature: the signed document holds the document itself, or leaves it out.
inline constexpr LONG kSignatureAttached = 0;
inline constexpr LONG kSignatureDetached = -1;

// SetZoom modes: the document at the given factor, or fitted to the page width.
inline constexpr LONG kZoomFactor = 0;
inline constexpr LONG kZoomFitWidth = 1;

// SetCertificateFilter kind: the values are key-usage masks, and a certificate is offered when
// its key usage shares a bit with one of them or it has no key-usage extension.
inline constexpr LONG kFilterKeyUsage = 2;
// The mask the host offers: 0x80 is digital signature.
inline constexpr LONG kSigningKeyUsageMask = 0x8180;

}  // namespace torvel
