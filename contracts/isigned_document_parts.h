// What a signing control may offer beside ISigningControl when the document it signed lies whole
// inside the signed one (a signed PDF's update after it, an attached CMS around it): only the
// bytes before and after it. A caller that holds the document already then takes those few
// bytes instead of the whole signed document from SaveDocument, and builds the result in place.
// Optional: a control without it is asked for SaveDocument alone.
#pragma once

#include "platform/com.h"
#include "platform/guid.h"
#include "platform/interface.h"

struct ISignedDocumentParts : IUnknown {
    // clang-format off
    TORVEL_SLOTS_BEGIN(3);
    // `document` is the caller's copy of the document it loaded, lent for the call. S_OK: the
    // signed document is `head`, then `document` byte for byte, then `tail` (byte arrays, lower
    // bound 0). S_FALSE: the signed document does not hold these bytes whole (a detached
    // signature, or another document), `head` and `tail` stay empty, and SaveDocument gives it.
    // Before a signature E_UNEXPECTED, as SaveDocument.
    TORVEL_SLOT(3, SaveDocumentParts, (VARIANT document, VARIANT* head, VARIANT* tail));
    // clang-format on
};

TORVEL_DECLARE_IID(ISignedDocumentParts, "{4EC0EA97-1146-4EE1-A42F-11C0B87802A4}")
