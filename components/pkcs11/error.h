// Failures of token operations as values: a kind the caller can act on, the module's return
// code, and a short message meant for the user.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "components/pkcs11/pkcs11.h"

namespace torvel::pkcs11 {

enum class ErrorKind {
    kNone,
    kModule,   // the module cannot be loaded or initialised
    kNoToken,  // no token, or the one named is absent
    kWrongPin,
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

// The outcome of an operation that yields a value.
template <class T>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool Ok() const { return value_.has_value(); }
    const Error& error() const { return error_; }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }

  private:
    std::optional<T> value_;
    Error error_;
};

}  // namespace torvel::pkcs11
