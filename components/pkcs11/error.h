// Failures of token operations as values: a kind the caller can act on, the module's return
// code, and a short message meant for the user.
#pragma once

#include <string>

#include "components/pkcs11/pkcs11.h"
#include "platform/result.h"

namespace torvel::pkcs11 {

enum class ErrorKind {
    kNone,
    kModule,   // the module cannot be loaded or initialised
    kNoToken,  // no token, or the one named is absent
    kWrongPin,
    kPinFinalTry,  // a wrong PIN, and the next wrong one blocks it
    kPinBlocked,
    kPinRejected,  // the PIN has a wrong length or form, or must be changed first
    kNotLoggedIn,
    kNoCertificate,   // no certificate with a usable private key
    kUnsupportedKey,  // a key type or mechanism that cannot make the signature
    kCancelled,
    kInvalidArgument,
    kToken,  // any other failure reported by the token
};

struct Error {
    ErrorKind kind = ErrorKind::kNone;
    CK_RV rv = CKR_OK;
    std::string message;

    static Error None() { return {}; }
    bool Failed() const { return kind != ErrorKind::kNone; }
};

// Maps a return code to its kind and message; CKR_OK gives no error. A wrong PIN is worded
// from the token's PIN flags (CKF_USER_PIN_*), which the caller reads after the failed login.
Error ErrorFromRv(CK_RV rv, CK_FLAGS token_flags = 0);

// A key that asks for the PIN at every signature, with no PIN left for this one.
Error PinNeededAgain();

// The outcome of an operation that yields a value.
template <class T>
using Result = ::torvel::Result<T, Error>;

}  // namespace torvel::pkcs11
