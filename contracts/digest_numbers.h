// The numbers the host and the signer component exchange through IDigest.
#pragma once

#include "platform/com.h"

namespace torvel {

// SetMode: what the next calls act on.
inline constexpr LONG kModeLogin = 0;
inline constexpr LONG kModeCertificate = 1;

// LoginWithPin flags: log the user in, ending any login the token already holds.
inline constexpr LONG kLoginUser = 0x2;
inline constexpr LONG kLoginRenew = 0x8;

// SelectCertificate flags: only certificates with a private key on the token.
inline constexpr LONG kSelectWithKey = 0x1;

// CreateDigest kind: a SHA-256 value computed by the caller.
inline constexpr LONG kDigestSha256 = 16;

// SetOption indices, each taking 0 or 1: 1 leaves certificates outside their validity period
// out of the selection; 1 gives ECDSA signatures as r || s instead of DER.
inline constexpr LONG kOptionOnlyValid = 0;
inline constexpr LONG kOptionEcdsaRaw = 1;

// GetCertificateName parties (its flags argument).
inline constexpr LONG kNameOfSubject = 1;
inline constexpr LONG kNameOfIssuer = 2;

// GetCertificateName forms.
inline constexpr LONG kNameDistinguished = 1;  // "CN=Jane Doe,O=Example,C=EE" (RFC 2253 order)
inline constexpr LONG kNameCommon = 2;         // the common name, or empty
inline constexpr LONG kNameEmail = 3;          // the e-mail address, or empty
inline constexpr LONG kNameDisplay = 4;        // common name, else e-mail, else organisation,
                                               // else the distinguished name
inline constexpr LONG kNameSerial = 5;         // the certificate's serial number in hex

// QueryLastError numbers of the PIN's failures, which the host answers with codes of their own.
inline constexpr LONG kErrorWrongPin = 6;
inline constexpr LONG kErrorPinBlocked = 7;
inline constexpr LONG kErrorPinFinalTry = 15;  // wrong, and the next wrong PIN blocks it

}  // namespace torvel
