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
// Key-usage bits as the masks hold them: the extension's bit string read as a little-endian
// number, as OpenSSL's X509_get_key_usage and the system's CERT_*_KEY_USAGE values read it.
// The first byte runs from digital signature (0x80) to encipher only (0x01); decipher only,
// the ninth bit, is the top bit of the second byte.
inline constexpr LONG kKeyUsageDigitalSignature = 0x0080;
inline constexpr LONG kKeyUsageDecipherOnly = 0x8000;
// The lowest bit of the second byte, the sixteenth of the bit string, which X.509 does not
// define: certificates leave it clear, so it offers nothing more.
inline constexpr LONG kKeyUsageUndefinedBit15 = 0x0100;
// The mask the host offers, 0x8180.
inline constexpr LONG kSigningKeyUsageMask =
    kKeyUsageDigitalSignature | kKeyUsageUndefinedBit15 | kKeyUsageDecipherOnly;

}  // namespace torvel
