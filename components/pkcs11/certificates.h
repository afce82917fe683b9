// Certificates on a token and the private keys that belong to them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "components/pkcs11/error.h"
#include "components/pkcs11/session.h"

namespace torvel::pkcs11 {

struct CertificateObject {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    Bytes id;
    std::string label;
    Bytes der;
};

struct PrivateKey {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    CK_KEY_TYPE type = CKK_RSA;
    // CKA_ALWAYS_AUTHENTICATE: the key asks for the PIN again at every signature.
    bool always_authenticate = false;
};

struct SigningCertificate {
    CertificateObject certificate;
    PrivateKey key;
};

// Which objects a search may return: a login made by someone else in the process shows the
// token's private objects to every session, so a caller without its own login asks for the
// public ones only.
enum class Visibility { kAll, kPublicOnly };

// Every X.509 certificate the session can see, in the token's order.
Result<std::vector<CertificateObject>> FindCertificates(const Session& session,
                                                        Visibility visibility = Visibility::kAll);

// The private key of a certificate: the one with the certificate's CKA_ID, or else the one
// whose public key equals the certificate's (read from the private key itself, or from a
// public-key object with the same CKA_ID as the private key). Private keys are usually only
// visible after login; none found gives no value.
Result<std::optional<PrivateKey>> FindPrivateKey(const Session& session,
                                                 const CertificateObject& certificate);

// Whether a private key on the token asks for the PIN at every signature
// (CKA_ALWAYS_AUTHENTICATE); private keys usually show only after login.
Result<bool> HasKeyAskingPinPerSignature(const Session& session);

// The certificates that have a private key on the token, best for signing first: the greater
// SigningPreference (non-repudiation, then digital signature, then the latest end of
// validity), and the token's order among equals. With `only_valid` certificates outside
// their validity period are left out.
Result<std::vector<SigningCertificate>> FindSigningCertificates(const Session& session,
                                                                bool only_valid);

}  // namespace torvel::pkcs11
