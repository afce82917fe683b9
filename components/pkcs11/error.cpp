/*
 * Turns PKCS#11 return codes into Error values, so that callers can branch on a kind and show the
 * message as it stands. The code alone decides the result, except for CKR_PIN_INCORRECT, where the
 * token's PIN flags choose both the kind and the wording. The error for a key that wants its PIN
 * again shares its kind and code with a plain missing login and differs only in its text. No state
 * is kept and no module is called here.
 */
#include "components/pkcs11/error.h"

#include <cstdio>

namespace torvel::pkcs11 {
namespace {

std::string WrongPinMessage(CK_FLAGS flags) {
    // The flags are tested worst first because a token may set several: with both "final try" and
    // "count low" set, the answer is "1 try left". Flags of 0 give the plain message.
    if (flags & CKF_USER_PIN_LOCKED)
        return "PIN blocked";
    if (flags & CKF_USER_PIN_FINAL_TRY)
        return "Wrong PIN, 1 try left";
    if (flags & CKF_USER_PIN_COUNT_LOW)
        return "Wrong PIN, few tries left";
    return "Wrong PIN";
}

}  // namespace

Error PinNeededAgain() {
    return {ErrorKind::kNotLoggedIn, CKR_USER_NOT_LOGGED_IN,
            "The key needs the PIN for every signature: log in again"};
}

Error ErrorFromRv(CK_RV rv, CK_FLAGS token_flags) {
    switch (rv) {
        case CKR_OK:
            return Error::None();
        case CKR_PIN_INCORRECT: {
            // Same order as in WrongPinMessage, so kind and text agree. A low count has no kind of
            // its own: it stays kWrongPin and shows only in the message.
            const ErrorKind kind = token_flags & CKF_USER_PIN_LOCKED      ? ErrorKind::kPinBlocked
                                   : token_flags & CKF_USER_PIN_FINAL_TRY ? ErrorKind::kPinFinalTry
                                                                          : ErrorKind::kWrongPin;
            return {kind, rv, WrongPinMessage(token_flags)};
        }
        case CKR_PIN_LOCKED:
            return {ErrorKind::kPinBlocked, rv, "PIN blocked"};
        case CKR_PIN_LEN_RANGE:
        case CKR_PIN_INVALID:
            return {ErrorKind::kPinRejected, rv, "The PIN has the wrong length or characters"};
        case CKR_PIN_EXPIRED:
            return {ErrorKind::kPinRejected, rv, "The PIN has expired: change it first"};
        case CKR_USER_PIN_NOT_INITIALIZED:
            return {ErrorKind::kPinRejected, rv, "The token has no PIN yet: set one first"};
        case CKR_TOKEN_NOT_PRESENT:
        case CKR_TOKEN_NOT_RECOGNIZED:
        case CKR_DEVICE_REMOVED:
        case CKR_SLOT_ID_INVALID:
        case CKR_SESSION_CLOSED:
        case CKR_SESSION_HANDLE_INVALID:
            return {ErrorKind::kNoToken, rv, "No token found: insert your card"};
        case CKR_USER_NOT_LOGGED_IN:
            return {ErrorKind::kNotLoggedIn, rv, "Not logged in"};
        case CKR_KEY_TYPE_INCONSISTENT:
        case CKR_KEY_FUNCTION_NOT_PERMITTED:
        case CKR_MECHANISM_INVALID:
        case CKR_KEY_SIZE_RANGE:
            return {ErrorKind::kUnsupportedKey, rv,
                    "The key on the token cannot make this signature"};
        case CKR_FUNCTION_CANCELED:
            return {ErrorKind::kCancelled, rv, "Cancelled at the card reader"};
        case CKR_HOST_MEMORY:
        case CKR_DEVICE_MEMORY:
            return {ErrorKind::kToken, rv, "Out of memory"};
        default: {
            // The fixed text takes 32 characters and a 64-bit code at most 16 hex digits, so 80
            // bytes hold it with its terminator. A code of 5 prints as 0x00000005.
            char text[80];
            std::snprintf(text, sizeof text, "The token reported an error (0x%08lX)",
                          static_cast<unsigned long>(rv));
            return {ErrorKind::kToken, rv, text};
        }
    }
}

}  // namespace torvel::pkcs11
